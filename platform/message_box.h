#pragma once

// User-visible failures go through one replaceable hook so that tests can
// record a box instead of blocking on a modal window. The crash box is the
// exception in one way: its hook runs in the crash handler's helper process
// (platform/crash_handler.h), a copy of the program, so what it records stays
// there; it should be a function of the program itself.

using MessageBoxHook = void (*)(const char* title, const char* text);

// Writes the text to standard error, then hands it to the current hook
// (by default a modal SDL message box with no parent window; on a web page,
// where standard error is the console, none).
void platform_message_box(const char* title, const char* text);

// The two halves of platform_message_box. The line "title: text" goes out
// with write(2) alone, so a fault handler may use it; the box goes only to
// the hook.
void platform_write_message(const char* title, const char* text);
void platform_show_message_box(const char* title, const char* text);

// Installs a new hook (null restores the default) and returns the previous one.
MessageBoxHook platform_set_message_box_hook(MessageBoxHook hook);

// The hook in force. Async-signal-safe.
MessageBoxHook platform_message_box_hook();
