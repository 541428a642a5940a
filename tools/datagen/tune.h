#pragma once

#include "tools/datagen/tracker_module.h"

// "kelvra": the demo's tune in D minor, about two minutes before it repeats.
Module tune_kelvra();
