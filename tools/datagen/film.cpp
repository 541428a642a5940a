#include "tools/datagen/film.h"

#include "render/combine.h"
#include "render/render.h"
#include "tools/datagen/avi_writer.h"
#include "tools/datagen/jingle.h"
#include "tools/datagen/mesh.h"
#include "tools/datagen/noise.h"
#include "tools/datagen/palette.h"
#include "tools/datagen/pictures.h"
#include "tools/datagen/scenery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// --- the texture atlas ------------------------------------------------------
// Eight materials across, eight light levels down, each in a 32 x 32 cell.

constexpr int ATLAS_CELL = 32;
constexpr int LIGHT_LEVELS = 8;
enum Material : int { SNOW, COAL, CARROT, SCARF, HAT, HAT_BAND, TWIG };  // the eighth column is spare

Rgba material_colour(int material, float light, int y) {
  auto lit = [&](Rgba shadow, Rgba bright) { return rgba_mix(shadow, bright, light); };
  switch (material) {
    case SNOW:
      return lit(rgb(0x5E8FC4), WHITE);  // shadows on snow are blue
    case COAL:
      return lit(rgb(0x070C18), rgb(0x2A3550));
    case CARROT:
      return lit(rgb(0x7A3A1C), rgb(0xF08A3C));
    case SCARF:
      return (y / 6) % 2 == 0 ? lit(rgb(0x1A3766), ICE) : lit(rgb(0x5C7FA8), FROST);
    case HAT:
      return lit(rgb(0x060D1C), NAVY_LIGHT);
    case HAT_BAND:
      return lit(rgb(0x1E4A78), ICE_LIGHT);
    case TWIG:
      return lit(rgb(0x1B1620), rgb(0x5A4A52));
    default:
      return WHITE;
  }
}

OwnedCanvas make_atlas() {
  OwnedCanvas atlas(canvas_create(256, 256));
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const int material = x / ATLAS_CELL;
      const float light = (static_cast<float>(y / ATLAS_CELL) + 0.5f) / LIGHT_LEVELS;
      const Rgba c = material_colour(material, light, y % ATLAS_CELL);
      const auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      canvas_put_pixel(atlas.get(), x, y, canvas_pack(byte(c.r), byte(c.g), byte(c.b), 255));
    }
  }
  return atlas;
}

// The frozen pond: pale ice with a darker heart and a few skate marks.
OwnedCanvas make_pond() {
  Picture ice(256, 256);
  Path disc;
  disc.circle({128, 128}, 128);
  ice.fill(disc, paint_radial({128, 128}, 128, {{0.0f, ICE_DARK}, {0.7f, ICE}, {0.93f, ICE_LIGHT}, {1.0f, FROST}}));
  NoiseSource random(0x706f6e64u);
  Path marks;
  for (int i = 0; i < 9; ++i) {
    const Vec2 centre{128 + 60 * random.next(), 128 + 60 * random.next()};
    const double radius = 30 + 50 * random.next_unit();
    const double start = 360 * random.next_unit();
    Vec2 previous = centre + vec2_direction(start) * radius;
    for (int step = 1; step <= 12; ++step) {
      const Vec2 next = centre + vec2_direction(start + 8.0 * step) * radius;
      marks.capsule(previous, next, 0.7);
      previous = next;
    }
  }
  ice.fill(marks, paint_solid(FROST), 0.45f);
  return ice.to_opaque_canvas(FROST);
}

// The snowman's shadow: navy, soft, strongest under him.
OwnedCanvas make_shadow() {
  Mask shade(256, 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const double r = std::hypot(x + 0.5 - 128, y + 0.5 - 128) / 128;
      shade.at(x, y) = static_cast<float>(r >= 1 ? 0.0 : 0.5 * std::pow(1 - r * r, 2));
    }
  }
  return canvas_from_mask(shade, NAVY_DEEP);
}

// --- the dance --------------------------------------------------------------

double smoothstep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// Everything the snowman does at one moment, from the beat count (two a second).
struct Pose {
  double hop = 0;     // height above the ground
  double squash = 0;  // 0 .. 1, on landing
  double step = 0;    // sideways
  double turn = 0;    // degrees about the vertical
  double sway = 0;    // degrees, leaning side to side
  double bow = 0;     // degrees, leaning forward
  double head_tilt = 0;
  double left_arm = 0;  // degrees above horizontal
  double right_arm = 0;
  double hat_lift = 0;
  double scarf_swing = 0;
};

Pose pose_at(double beat) {
  Pose pose;
  const double pi = std::numbers::pi;
  // Hops land on every beat. The dance eases in over the first beat and the
  // last bar stands still, so the film joins its own start when it repeats.
  const double dancing = smoothstep(beat) * (1.0 - smoothstep(beat - 35.0));
  const double bounce = std::abs(std::sin(pi * beat));
  pose.hop = 0.1 * bounce * dancing;
  pose.squash = std::pow(1.0 - bounce, 6) * dancing;
  pose.sway = 7 * std::sin(pi * beat / 2) * dancing;
  pose.head_tilt = -9 * std::sin(pi * beat / 2 + 0.6) * dancing;
  pose.left_arm = 25 + 30 * std::sin(pi * beat) * dancing;
  pose.right_arm = 25 + 30 * std::sin(pi * beat + pi) * dancing;
  pose.scarf_swing = 14 * std::sin(pi * beat - 0.8) * dancing;
  if (beat < 8) {
    pose.turn = 18 * std::sin(pi * beat / 4);
  } else if (beat < 16) {
    pose.turn = 360 * smoothstep((beat - 8) / 8);
  } else if (beat < 24) {
    pose.step = 0.35 * std::sin(pi * (beat - 16) / 4);
    pose.turn = -22 * std::sin(pi * (beat - 16) / 4);
  } else if (beat < 32) {
    pose.turn = -360 * smoothstep((beat - 24) / 8);
  } else if (beat < 36) {
    // The right arm lifts the hat for a moment.
    const double lift = std::sin(pi * smoothstep((beat - 32) / 4));
    pose.right_arm = pose.right_arm * (1 - lift) + 120 * lift;
    pose.hat_lift = 0.18 * lift;
  } else {
    pose.bow = 24 * std::sin(pi * smoothstep((beat - 36) / 3.5));
  }
  return pose;
}

Mesh snowman(const Pose& pose) {
  Mesh mesh;
  const Frame body = frame_translation({pose.step, pose.hop, 0})
                         .then(frame_rotation_y(pose.turn))
                         .then(frame_rotation_z(pose.sway))
                         .then(frame_rotation_x(-pose.bow));
  // The bottom ball flattens a little as it lands.
  const double wide = 1 + 0.08 * pose.squash;
  mesh_sphere(mesh,
              body.then(frame_translation({0, 0.5 - 0.04 * pose.squash, 0})).then(frame_scale(wide, 1 / wide, wide)),
              0.55, 16, 10, SNOW);
  const Frame chest = body.then(frame_translation({0, 1.2 - 0.06 * pose.squash, 0}));
  mesh_sphere(mesh, chest, 0.4, 14, 9, SNOW);
  for (int i = 0; i < 3; ++i) {
    const double elevation = (18.0 - 20.0 * i) * std::numbers::pi / 180;  // above the chest's middle
    const V3 at = V3{0, std::sin(elevation), std::cos(elevation)} * 0.39;
    mesh_sphere(mesh, chest.then(frame_translation(at)), 0.035, 6, 4, COAL);
  }
  // Twig arms from the shoulders, each with two small fingers.
  for (double side : {-1.0, 1.0}) {
    const double lift = side < 0 ? pose.left_arm : pose.right_arm;
    const Frame arm = chest.then(frame_translation({0.33 * side, 0.12, 0}))
                          .then(frame_rotation_z(side * lift))
                          .then(frame_scale(side, 1, 1));
    mesh_box(mesh, arm.then(frame_translation({0.34, 0, 0})), {0.34, 0.022, 0.022}, TWIG);
    for (double finger : {-35.0, 30.0}) {
      mesh_box(mesh,
               arm.then(frame_translation({0.62, 0, 0}))
                   .then(frame_rotation_z(finger))
                   .then(frame_translation({0.08, 0, 0})),
               {0.08, 0.014, 0.014}, TWIG);
    }
  }
  // The scarf: a band round the neck and a tail that swings.
  const Frame neck = chest.then(frame_translation({0, 0.3, 0}));
  mesh_cylinder(mesh, neck, 0.27, 0.1, 14, SCARF);
  mesh_box(mesh,
           neck.then(frame_translation({0.12, 0.02, 0.24}))
               .then(frame_rotation_x(12 + pose.scarf_swing))
               .then(frame_rotation_z(10))
               .then(frame_translation({0, -0.16, 0})),
           {0.055, 0.16, 0.018}, SCARF);

  const Frame head = chest.then(frame_translation({0, 0.52, 0})).then(frame_rotation_z(pose.head_tilt));
  mesh_sphere(mesh, head, 0.28, 14, 9, SNOW);
  for (double side : {-1.0, 1.0}) {
    mesh_sphere(mesh, head.then(frame_translation(normalize(V3{0.36 * side, 0.3, 0.88}) * 0.265)), 0.036, 6, 4, COAL);
  }
  // A smile of five coal stones, the middle one lowest.
  for (int i = 0; i < 5; ++i) {
    const double x = -0.1 + 0.05 * i;
    const V3 at = normalize(V3{x, -0.3 - 0.5 * (0.01 - x * x), 0.9}) * 0.27;
    mesh_sphere(mesh, head.then(frame_translation(at)), 0.018, 5, 3, COAL);
  }
  mesh_cone(mesh, head.then(frame_translation({0, 0.02, 0.25})).then(frame_rotation_x(90)), 0.045, 0.24, 8, CARROT);
  const Frame hat =
      head.then(frame_translation({0, 0.22 + pose.hat_lift, 0})).then(frame_rotation_z(-8 - 60 * pose.hat_lift));
  mesh_cylinder(mesh, hat, 0.3, 0.03, 16, HAT);
  mesh_cylinder(mesh, hat, 0.19, 0.3, 14, HAT);
  mesh_cylinder(mesh, hat.then(frame_translation({0, 0.03, 0})), 0.196, 0.06, 14, HAT_BAND);
  return mesh;
}

// --- the camera and the renderer --------------------------------------------

struct Camera {
  V3 position{0, 1.3, 2.6};
  V3 forward = normalize(V3{0, 1.0, 0} - V3{0, 1.3, 2.6});
  V3 right = normalize(cross(forward, V3{0, 1, 0}));
  V3 up = cross(right, forward);

  // The renderer's eye space: x right, y down, z away from the eye.
  V3 eye(V3 world) const {
    const V3 d = world - position;
    return {dot(d, right), -dot(d, up), dot(d, forward)};
  }
};

const V3 LIGHT = normalize(V3{-0.5, 0.8, 0.7});

// Texture coordinates of a point in a material's cell at a light level, kept
// two texels inside the cell so that nothing bleeds in from its neighbours.
std::pair<float, float> atlas_coordinates(int material, int level, double u, double v) {
  constexpr double INSET = 2;
  const double span = ATLAS_CELL - 2 * INSET - 1;
  const double column = material * ATLAS_CELL + INSET + u * span;
  const double row = level * ATLAS_CELL + INSET + v * span;
  return {static_cast<float>(column / 255.0), static_cast<float>(row / 255.0)};
}

// Hands the triangle to the renderer, in eye space, with the texture
// coordinates that coordinates(corner) gives. The renderer keeps triangles
// that run clockwise on the screen; our meshes wind counterclockwise around
// their outward normals, so the corners go in reverse.
template <typename TexCoords>
void submit(const Camera& camera, const MeshTriangle& triangle, TexCoords coordinates) {
  sr_begin();
  for (int corner : {0, 2, 1}) {
    const auto [s, t] = coordinates(corner);
    sr_texcoord(s, t);
    const V3 eye = camera.eye(triangle.corners[static_cast<std::size_t>(corner)]);
    sr_vertex(static_cast<float>(eye.x), static_cast<float>(eye.y), static_cast<float>(eye.z));
  }
  sr_end();
}

// Every triangle mapped onto the whole texture by its own u, v.
void submit_textured(const Camera& camera, const Mesh& mesh, int texture) {
  sr_bind_texture(texture);
  for (const MeshTriangle& t : mesh) {
    submit(camera, t, [&](int corner) {
      const auto c = static_cast<std::size_t>(corner);
      return std::pair{static_cast<float>(t.u[c]), static_cast<float>(t.v[c])};
    });
  }
}

// Every triangle mapped into its material's cell of the atlas, at the light
// level that its facing toward the light gives: flat shading chosen per face.
void submit_shaded(const Camera& camera, const Mesh& mesh, int atlas) {
  sr_bind_texture(atlas);
  for (const MeshTriangle& t : mesh) {
    const double light = 0.3 + 0.7 * std::max(0.0, dot(t.normal(), LIGHT));
    const int level = std::min(LIGHT_LEVELS - 1, static_cast<int>(light * LIGHT_LEVELS));
    submit(camera, t, [&](int corner) {
      const auto c = static_cast<std::size_t>(corner);
      return atlas_coordinates(t.material, level, t.u[c], t.v[c]);
    });
  }
}

// A square of the given texture facing the eye around an eye-space point.
void submit_billboard(V3 eye, double half) {
  const float x0 = static_cast<float>(eye.x - half), x1 = static_cast<float>(eye.x + half);
  const float y0 = static_cast<float>(eye.y - half), y1 = static_cast<float>(eye.y + half);
  const float z = static_cast<float>(eye.z);
  sr_begin();
  sr_texcoord(0, 0), sr_vertex(x0, y0, z);
  sr_texcoord(1, 0), sr_vertex(x1, y0, z);
  sr_texcoord(1, 1), sr_vertex(x1, y1, z);
  sr_end();
  sr_begin();
  sr_texcoord(0, 0), sr_vertex(x0, y0, z);
  sr_texcoord(1, 1), sr_vertex(x1, y1, z);
  sr_texcoord(0, 1), sr_vertex(x0, y1, z);
  sr_end();
}

template <typename Submit>
void draw_pass(int combine_mode, Submit submit_triangles) {
  sr_set_param(SR_FRAMEBUFFER_COMBINE, combine_mode);
  sr_begin_frame();
  sr_load_identity();
  submit_triangles();
  sr_flush();
}

struct Flake {
  double x, z, top, period, sway, phase, half;
};

// Every flake's fall repeats a whole number of times in the film, so the
// last frame leads back into the first.
std::vector<Flake> make_flakes() {
  NoiseSource random(0x666c616bu);
  std::vector<Flake> flakes(110);
  for (Flake& f : flakes) {
    f.x = -2.6 + 5.2 * random.next_unit();
    f.z = -3.5 + 5.0 * random.next_unit();
    f.top = 3.8 * random.next_unit();
    f.period = JINGLE_SECONDS / (2 + static_cast<int>(4 * random.next_unit()));
    f.sway = 0.05 + 0.1 * random.next_unit();
    f.phase = 2 * std::numbers::pi * random.next_unit();
    f.half = 0.025 + 0.03 * random.next_unit();
  }
  return flakes;
}

V3 flake_position(const Flake& f, double seconds) {
  constexpr double HEIGHT = 3.8;
  const double fallen = std::fmod(f.top + HEIGHT * seconds / f.period, HEIGHT);
  const double turn = 2 * std::numbers::pi * seconds / f.period;
  return {f.x + f.sway * std::sin(turn + f.phase), HEIGHT - fallen, f.z + 0.5 * f.sway * std::cos(turn + f.phase)};
}

// The renderer draws only inside the screen's border (triangles are clipped
// to run strictly inside it): pixels 2 to 510 across and 2 to 382 down. The
// film is cut from the 4:3 area within them, so that the snowman, the pond
// and the flakes reach every edge of every frame.
constexpr PixelArea FILM_AREA{2, 2, 508, 381};

OwnedCanvas make_backdrop() {
  Picture backdrop(WIDTH, HEIGHT);
  // Few stars and a soft focus: every detail costs bytes in every frame of
  // the film, and the blur sets the dancer apart from the distance.
  scenery_night_valley(backdrop,
                       {.horizon = 150, .ground = 196, .moon = {398, 70}, .moon_radius = 26, .stars = 60, .seed = 31});
  backdrop.blur(1.2);
  return backdrop.to_opaque_canvas(NAVY_DEEP);
}

}  // namespace

void film_write(const std::filesystem::path& path) {
  const OwnedCanvas atlas_picture = make_atlas();
  const OwnedCanvas pond_picture = make_pond();
  const OwnedCanvas shadow_picture = make_shadow();
  const OwnedCanvas snow_picture = picture_snow();
  const OwnedCanvas backdrop = make_backdrop();
  const auto upload = [](const OwnedCanvas& c) { return sr_upload_texture(c->width, c->height, 4, c->pixels); };
  const int atlas = upload(atlas_picture);
  const int pond = upload(pond_picture);
  const int shadow = upload(shadow_picture);
  const int snow = upload(snow_picture);
  sr_enable(SR_TEXTURE);
  sr_disable(SR_ENVIRONMENT_MAP);

  const Camera camera;
  const std::vector<Flake> flakes = make_flakes();
  Mesh ground;
  mesh_disc(ground, frame_translation({0, 0, 0.1}).then(frame_scale(1.0, 1.0, 0.8)), 1.5, 32, 0);
  Mesh shade;
  mesh_disc(shade, frame_translation({0, 0.01, 0}), 0.75, 16, 0);

  const auto draw_frame = [&](int index, Canvas& frame) {
    const double seconds = static_cast<double>(index) / FILM_FRAMES_PER_SECOND;
    const Pose pose = pose_at(seconds * JINGLE_BEATS_PER_SECOND);
    std::memcpy(screen_canvas.pixels, backdrop->pixels, static_cast<std::size_t>(WIDTH) * HEIGHT * sizeof(uint32_t));
    draw_pass(SR_COMBINE_OFF, [&] { submit_textured(camera, ground, pond); });
    Mesh moved_shade = shade;
    for (MeshTriangle& t : moved_shade) {
      for (V3& c : t.corners) {
        c = c * (1.0 - 0.5 * pose.hop) + V3{pose.step, 0, 0};
      }
    }
    draw_pass(SR_COMBINE_ALPHA_BLEND, [&] { submit_textured(camera, moved_shade, shadow); });

    // Flakes behind the snowman are drawn before him, the others after.
    const double snowman_depth = camera.eye({pose.step, 1.0, 0}).z;
    const auto flakes_pass = [&](bool behind) {
      draw_pass(SR_COMBINE_ALPHA_ADD, [&] {
        sr_bind_texture(snow);
        for (const Flake& f : flakes) {
          const V3 eye = camera.eye(flake_position(f, seconds));
          if ((eye.z > snowman_depth) == behind) {
            submit_billboard(eye, f.half);
          }
        }
      });
    };
    flakes_pass(true);
    draw_pass(SR_COMBINE_OFF, [&] { submit_shaded(camera, snowman(pose), atlas); });
    flakes_pass(false);
    picture_reduce(screen_canvas, FILM_AREA, frame);
  };

  FilmFormat format;
  format.width = FILM_WIDTH;
  format.height = FILM_HEIGHT;
  format.frames_per_second = FILM_FRAMES_PER_SECOND;
  format.frame_count = FILM_FRAMES;
  format.audio_rate = FILM_AUDIO_RATE;
  format.jpeg_quality = 70;
  avi_write(path, format, draw_frame, jingle_render(FILM_AUDIO_RATE));
}
