// Image loaders: DevIL, the GIF decoder and the BMP decoder against small
// fixtures made by ImageMagick, the loader registry, and malformed files.
#include <IL/il.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/images/bmp_decoder.h"
#include "fileio/images/gif_decoder.h"
#include "fileio/images/image_pixels.h"
#include "image_fixtures.h"
#include "quib/entity.h"
#include "quib/image.h"
#include "quib/texture_loader.h"

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes pixels_of(QBImage *image) {
  int w, h, d;
  qb_image_get_dim(image, &w, &h, &d);
  const unsigned char *p = qb_image_get_data(image);
  return Bytes(p, p + (size_t)w * h * d);
}

// Every fixture is 3x2: top row red, green, blue; bottom row white, black,
// brown. Stored bottom row first.
const Bytes kRgb = {255, 255, 255, 0, 0, 0, 128, 64, 32, 255, 0, 0, 0, 255, 0, 0, 0, 255};
// The same with alpha 255 64 0 on the top row and 128 255 32 on the bottom.
const Bytes kRgba = {255, 255, 255, 128, 0, 0, 0, 255, 128, 64, 32, 32,
                     255, 0,   0,   255, 0, 255, 0, 64, 0,   0,  255, 0};
// Grey 0 100 200 over 50 150 250, as RGB.
const Bytes kGreyRgb = {50, 50, 50, 150, 150, 150, 250, 250, 250, 0, 0, 0, 100, 100, 100, 200, 200, 200};

struct LoadCase {
  const char *file;
  texture_load_func load;
  int depth;
  const Bytes *pixels;
};

TEST(ImageLoaders, FixturesArriveBottomRowFirst) {
  setup_textures();
  const LoadCase cases[] = {
      {"rgb.png", devILImageLoad, 3, &kRgb},
      {"rgba.png", devILImageLoad, 4, &kRgba},
      {"grey.png", devILImageLoad, 3, &kGreyRgb},  // grey comes as RGB
      {"rgb.tga", devILImageLoad, 3, &kRgb},
      {"rgba.tga", devILImageLoad, 4, &kRgba},
      {"rgb_bottomleft.tga", devILImageLoad, 3, &kRgb},
      {"rgb24.bmp", devILImageLoad, 3, &kRgb},
      {"rgb4.bmp", devILImageLoad, 3, &kRgb},
      {"rgb.gif", devILImageLoad, 3, &kRgb},
      {"rgb24.bmp", BMPImageLoad, 3, &kRgb},
      {"rgb4.bmp", BMPImageLoad, 3, &kRgb},
      {"rgb.gif", GIFImageLoad, 3, &kRgb},
      {"grey.gif", GIFImageLoad, 3, &kGreyRgb},
  };
  for (const LoadCase &c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = image_fixture(c.file);
    QBImage *image = c.load(path.c_str());
    ASSERT_NE(image, nullptr);
    int w = 0, h = 0, d = 0;
    EXPECT_EQ(qb_image_get_dim(image, &w, &h, &d), c.depth);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(pixels_of(image), *c.pixels);
    EXPECT_STREQ(image->name, path.c_str());
    EXPECT_STREQ(image->get_class_name(), "image");
    free_qbimage(image);
  }
}

TEST(ImageLoaders, GifTransparentIndexGivesAlphaZeroThereOnly) {
  setup_textures();
  QBImage *image = GIFImageLoad(image_fixture("transparent.gif").c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->depth, 4);
  // The file's green is its transparent index (ImageMagick stores black
  // there): alpha 0 at that pixel only.
  const Bytes want = {255, 255, 255, 255, 0, 0, 0, 255, 128, 64, 32, 255,
                      255, 0,   0,   255, 0, 0, 0, 0,   0,   0,  255, 255};
  EXPECT_EQ(pixels_of(image), want);
  free_qbimage(image);
}

// DevIL is a decoder no one here wrote: our GIF decoder must agree with it,
// interlaced rows included.
TEST(ImageLoaders, GifDecoderAgreesWithDevil) {
  setup_textures();
  for (const char *name : {"rgb.gif", "grey.gif", "interlaced.gif", "noise.gif"}) {
    SCOPED_TRACE(name);
    QBImage *ours = GIFImageLoad(image_fixture(name).c_str());
    QBImage *theirs = devILImageLoad(image_fixture(name).c_str());
    ASSERT_NE(ours, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(ours->width, theirs->width);
    EXPECT_EQ(ours->height, theirs->height);
    EXPECT_EQ(pixels_of(ours), pixels_of(theirs));
    free_qbimage(ours);
    free_qbimage(theirs);
  }
}

TEST(ImageLoaders, DevilFailureGivesNullAndLaterLoadsStillWork) {
  setup_textures();
  EXPECT_EQ(devILImageLoad("/nonexistent/wood.png"), nullptr);
  std::string junk = testing::TempDir() + "junk.png";
  FILE *f = std::fopen(junk.c_str(), "wb");
  std::fputs("not a png at all", f);
  std::fclose(f);
  EXPECT_EQ(devILImageLoad(junk.c_str()), nullptr);
  // Failed loads delete the DevIL images they made: none is left behind.
  for (int i = 0; i < 20; i++) ASSERT_EQ(devILImageLoad(junk.c_str()), nullptr);
  for (ILuint name = 2; name < 64; name++) EXPECT_FALSE(ilIsImage(name)) << name;  // 1 is DevIL's own
  QBImage *image = devILImageLoad(image_fixture("rgb.png").c_str());
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(pixels_of(image), kRgb);
  free_qbimage(image);
}

// ---------------------------------------------------------------- registry

int counting_loader_calls = 0;
QBImage *counting_png_loader(const char *name) {
  counting_loader_calls++;
  return devILImageLoad(name);
}

TEST(TextureLoaderRegistry, SuffixLookup) {
  setup_textures();
  struct {
    const char *suffix;
    const char *found;  // the suffix text of the loader found, or null
  } cases[] = {
      {".PNG", ".png"},                 // exact match ignores case
      {".png", ".png"},
      {".sgi", ".rgb .rgba .sgi .bw"},  // the substring step
      {".rgba", ".rgb .rgba .sgi .bw"},
      {".bw", ".rgb .rgba .sgi .bw"},
      {".SGI", nullptr},                // the substring step minds case
      {".tiff", nullptr},
      {".xyz", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.suffix);
    texture_loader_t *loader = qb_get_texture_loader_by_suffix(c.suffix);
    if (!c.found) {
      EXPECT_EQ(loader, nullptr);
    } else {
      ASSERT_NE(loader, nullptr);
      EXPECT_STREQ(loader->suffix, c.found);
    }
  }
  EXPECT_EQ(qb_is_filename_recognized_image("a/wood.PNG"), 1);
  EXPECT_EQ(qb_is_filename_recognized_image("pic.jpeg"), 1);
  EXPECT_EQ(qb_is_filename_recognized_image("noext"), 0);
  EXPECT_EQ(qb_is_filename_recognized_image("photo.tiff"), 0);
  // The registry holds the built-in loaders newest first (behind the
  // plug-in loader another test of this process may have put in front).
  listitem *all = qb_get_texture_loaders();
  while (all && ((texture_loader_t *)all->data)->load == counting_png_loader) all = all->next;
  ASSERT_NE(all, nullptr);
  EXPECT_STREQ(((texture_loader_t *)all->data)->suffix, ".xpm");
  EXPECT_EQ(list_count(all), 27);
}

TEST(TextureLoaderRegistry, PluginLoaderTakesPrecedence) {
  setup_textures();
  ASSERT_EQ(qb_register_texture_loader(".png", "plug-in PNG", counting_png_loader), 1);
  counting_loader_calls = 0;
  QBImage *image = texture_read(image_fixture("rgb.png").c_str(), "rgb.png");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(counting_loader_calls, 1);
  free_qbimage(image);
}

TEST(TextureRead, NamesGetForwardSlashes) {
  setup_textures();
  QBImage *image = texture_read(image_fixture("rgb.tga").c_str(), "old\\maps\\rgb.tga");
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->origname, "old/maps/rgb.tga");
  EXPECT_EQ(pixels_of(image), kRgb);
  free_qbimage(image);
}

TEST(TextureRead, MissingSuffixAndUnknownSuffix) {
  setup_textures();
  testing::internal::CaptureStderr();
  EXPECT_EQ(texture_read("nosuffix", "nosuffix"), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("I need a filename with a suffix (e.g. file.rgb) - got 'nosuffix'"),
            std::string::npos);

  // The first file of a run without a loader is reported, later ones not.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(texture_read("a.xyz", "a.xyz"), nullptr);
  err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(err.find("Sorry, there is no texture loader for .xyz files installed."),
            std::string::npos);
  EXPECT_NE(out.find("I can load these files as textures:\n"), std::string::npos);
  EXPECT_NE(out.find(".rgb .rgba .sgi .bw (Silicon Graphics image files)\n"), std::string::npos);
  testing::internal::CaptureStderr();
  EXPECT_EQ(texture_read("b.abc", "b.abc"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---------------------------------------------------------------- GIF

// A GIF of one image: a global colour table of `colours` entries, an
// optional graphic control extension, the LZW code size and the data bytes
// (put in one sub-block).
Bytes make_gif(int width, int height, int colours, int code_size, const Bytes &data,
               int transparent = -1, bool trailer = true) {
  Bytes g = {'G', 'I', 'F', '8', '9', 'a'};
  int bits = 0;
  while ((2 << bits) < colours) bits++;
  g.insert(g.end(), {(unsigned char)width, (unsigned char)(width >> 8), (unsigned char)height,
                     (unsigned char)(height >> 8), (unsigned char)(0x80 | bits), 0, 0});
  for (int i = 0; i < (2 << bits); i++) g.insert(g.end(), {(unsigned char)(i * 40), 7, 9});
  if (transparent >= 0) g.insert(g.end(), {'!', 0xF9, 4, 1, 0, 0, (unsigned char)transparent, 0});
  g.insert(g.end(), {',', 0, 0, 0, 0, (unsigned char)width, (unsigned char)(width >> 8),
                     (unsigned char)height, (unsigned char)(height >> 8), 0});
  g.push_back((unsigned char)code_size);
  g.push_back((unsigned char)data.size());
  g.insert(g.end(), data.begin(), data.end());
  g.push_back(0);
  if (trailer) g.push_back(';');
  return g;
}

// Codes packed least significant bit first, 3 bits each (code size 2:
// clear 4, end 5).
Bytes pack3(std::initializer_list<int> codes) {
  Bytes out;
  int bit = 0;
  for (int c : codes) {
    for (int i = 0; i < 3; i++, bit++) {
      if ((size_t)(bit / 8) >= out.size()) out.push_back(0);
      if (c >> i & 1) out[(size_t)bit / 8] |= (unsigned char)(1 << (bit % 8));
    }
  }
  return out;
}

int decode_count(const Bytes &g, GifFrame **frames_out = nullptr) {
  int count = -1;
  GifFrame *frames = gif_decode(g.data(), g.size(), "test.gif", &count);
  if (frames_out) {
    *frames_out = frames;
  } else {
    gif_free_frames(frames, count);
  }
  return frames ? count : 0;
}

TEST(GifDecoder, HandMadeStreams) {
  // One pixel of colour 1, then the end code.
  GifFrame *frames = nullptr;
  ASSERT_EQ(decode_count(make_gif(1, 1, 4, 2, pack3({4, 1, 5})), &frames), 1);
  EXPECT_EQ(frames[0].depth, 3);
  EXPECT_EQ(frames[0].pixels[0], 40);
  gif_free_frames(frames, 1);

  // Two pixels from a table entry made by the code that is being defined
  // (the K-w-K case): 1, then 6 = "1 1".
  ASSERT_EQ(decode_count(make_gif(3, 1, 4, 2, pack3({4, 1, 6, 5}), 2), &frames), 1);
  EXPECT_EQ(frames[0].depth, 4);
  for (int x = 0; x < 3; x++) EXPECT_EQ(frames[0].pixels[x * 4], 40);
  EXPECT_EQ(frames[0].pixels[3], 255);  // index 1 is not the transparent 2
  gif_free_frames(frames, 1);

  // A stream without its end code keeps the image once every pixel is in.
  EXPECT_EQ(decode_count(make_gif(1, 1, 4, 2, pack3({4, 1}))), 1);
  // Extra pixels beyond the image are ignored.
  EXPECT_EQ(decode_count(make_gif(1, 1, 4, 2, pack3({4, 1, 1, 1, 5}))), 1);
}

TEST(GifDecoder, MalformedFilesGiveNoFrames) {
  Bytes good = make_gif(1, 1, 4, 2, pack3({4, 1, 5}));
  struct {
    const char *what;
    Bytes gif;
  } cases[] = {
      {"empty", {}},
      {"not a GIF", {'P', 'N', 'G', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0}},
      {"bad version", {'G', 'I', 'F', '9', '0', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}},
      {"code size 0", make_gif(1, 1, 4, 0, pack3({4, 1, 5}))},
      {"code size 12", make_gif(1, 1, 4, 12, pack3({4, 1, 5}))},
      {"code size 200", make_gif(1, 1, 4, 200, pack3({4, 1, 5}))},
      {"index outside a 2-colour table", make_gif(1, 1, 2, 2, pack3({4, 3, 5}))},
      {"code beyond the table", make_gif(2, 1, 4, 2, pack3({4, 0, 7, 5}))},
      {"first code not a colour", make_gif(2, 1, 4, 2, pack3({4, 6, 5}))},
      {"too few pixels", make_gif(4, 4, 4, 2, pack3({4, 1, 5}))},
      {"zero width", make_gif(0, 1, 4, 2, pack3({4, 1, 5}))},
      {"65535 x 65535 from three bytes", make_gif(65535, 65535, 4, 2, pack3({4, 1, 5}))},
      {"20000 x 20000 from three bytes", make_gif(20000, 20000, 4, 2, pack3({4, 1, 5}))},
      {"no trailer", make_gif(1, 1, 4, 2, pack3({4, 1, 5}), -1, false)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_count(c.gif), 0);
  }
  // Every truncation of real files fails cleanly.
  for (const char *name : {"rgb.gif", "transparent.gif", "interlaced.gif"}) {
    FILE *f = std::fopen(image_fixture(name).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Bytes all(4096);
    all.resize(std::fread(all.data(), 1, all.size(), f));
    std::fclose(f);
    ASSERT_EQ(decode_count(all), 1);
    for (size_t n = 0; n + 1 < all.size(); n++) {
      SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(n));
      EXPECT_EQ(decode_count(Bytes(all.begin(), all.begin() + (long)n)), 0);
    }
  }
  EXPECT_EQ(decode_count(good), 1);
}

TEST(GifDecoder, LoaderReportsUndecodableFile) {
  setup_textures();
  testing::internal::CaptureStderr();
  EXPECT_EQ(GIFImageLoad(image_fixture("rgb.png").c_str()), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("gif load failed - "), std::string::npos);
}

// ---------------------------------------------------------------- BMP

void put32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + (size_t)i] = (unsigned char)(v >> (8 * i));
}

// A BMP with a 40-byte header (plus three masks with bit fields), an
// optional colour table and the given rows, each already padded.
Bytes make_bmp(int width, int height, int bits, uint32_t compression, const Bytes &table,
               const Bytes &rows, const uint32_t *masks = nullptr) {
  size_t extra = masks ? 12 : 0;
  Bytes b(14 + 40 + extra);
  b[0] = 'B', b[1] = 'M';
  put32(b, 10, (uint32_t)(14 + 40 + extra + table.size()));
  put32(b, 14, 40);
  put32(b, 18, (uint32_t)width);
  put32(b, 22, (uint32_t)height);
  b[26] = 1;
  b[28] = (unsigned char)bits;
  put32(b, 30, compression);
  put32(b, 46, (uint32_t)(table.size() / 4));
  if (masks)
    for (int i = 0; i < 3; i++) put32(b, 54 + 4 * (size_t)i, masks[i]);
  b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), rows.begin(), rows.end());
  put32(b, 2, (uint32_t)b.size());
  return b;
}

TEST(BmpDecoder, DepthsAndRowOrders) {
  const uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
  const uint32_t masks32[3] = {0x000000FF, 0x0000FF00, 0x00FF0000};  // R, G, B low to high
  struct {
    const char *what;
    Bytes file;
    int width, height;
    Bytes pixels;  // RGB, bottom row first
  } cases[] = {
      {"24 bits, top row first (negative height)",
       make_bmp(1, -2, 24, 0, {}, {0, 0, 255, 0, 0, 255, 0, 0}), 1, 2, {0, 255, 0, 255, 0, 0}},
      {"1 bit with two colours",
       make_bmp(3, 1, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, {0xA0, 0, 0, 0}), 3, 1,
       {255, 255, 255, 0, 0, 0, 255, 255, 255}},
      {"16 bits 5-5-5", make_bmp(1, 1, 16, 0, {}, {0x00, 0x7C, 0, 0}), 1, 1, {255, 0, 0}},
      {"16 bits 5-6-5 bit fields", make_bmp(1, 1, 16, 3, {}, {0xE0, 0x07, 0, 0}, masks565), 1, 1,
       {0, 255, 0}},
      {"32 bits bit fields", make_bmp(1, 1, 32, 3, {}, {10, 20, 30, 0}, masks32), 1, 1,
       {10, 20, 30}},
      {"32 bits plain", make_bmp(1, 1, 32, 0, {}, {30, 20, 10, 99}), 1, 1, {10, 20, 30}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    int w = 0, h = 0;
    unsigned char *p = bmp_decode(c.file.data(), c.file.size(), &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    EXPECT_EQ(Bytes(p, p + (size_t)w * h * 3), c.pixels);
    myfree(p);
  }
}

TEST(BmpDecoder, MalformedFilesGiveNull) {
  Bytes good = make_bmp(1, 1, 24, 0, {}, {1, 2, 3, 0});
  Bytes truncated(good.begin(), good.end() - 1);
  Bytes huge = make_bmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {}, {1, 2, 3, 0});
  Bytes bad_header = good;
  put32(bad_header, 14, 0xFFFFFF00);
  struct {
    const char *what;
    Bytes file;
  } cases[] = {
      {"rows cut short", truncated},
      {"2^31 x 2^31 pixels", huge},
      {"7 bits per pixel", make_bmp(1, 1, 7, 0, {}, {0, 0, 0, 0})},
      {"run-length", make_bmp(1, 1, 8, 1, {0, 0, 0, 0}, {0, 0, 0, 0})},
      {"index outside the colour table", make_bmp(1, 1, 8, 0, {0, 0, 0, 0}, {5, 0, 0, 0})},
      {"header larger than the file", bad_header},
      {"zero width", make_bmp(0, 1, 24, 0, {}, {})},
      {"not a bitmap", {'P', 'K', 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    int w = 0, h = 0;
    EXPECT_EQ(bmp_decode(c.file.data(), c.file.size(), &w, &h), nullptr);
  }
  int w, h;
  unsigned char *p = bmp_decode(good.data(), good.size(), &w, &h);
  ASSERT_NE(p, nullptr);
  myfree(p);
  EXPECT_EQ(BMPImageLoad("/nonexistent.bmp"), nullptr);
}

TEST(ImageEntity, AccessorsAndPixelSizeChecks) {
  setup_textures();
  QBImage *image = new_qbimage("a/b.png");
  ASSERT_NE(image, nullptr);
  EXPECT_STREQ(image->name, "a/b.png");
  EXPECT_EQ(image->origname, nullptr);
  EXPECT_EQ(qb_image_get_data(image), nullptr);
  qb_image_set_dim(image, 4, 5, 2);
  int w, h, d;
  EXPECT_EQ(qb_image_get_dim(image, &w, &h, &d), 2);
  EXPECT_EQ(w * 100 + h * 10 + d, 452);
  qb_image_set_alpha_mask(image, 1);
  EXPECT_EQ(qb_image_get_alpha_mask(image), 1);
  EXPECT_TRUE(qb_entity_exists(image));
  free_qbimage(image);
  EXPECT_FALSE(qb_entity_exists(image));
  free_qbimage(nullptr);

  // Sizes from files are checked before anything is allocated.
  EXPECT_EQ(qb_image_alloc_pixels(65536, 65536, 4), nullptr);
  EXPECT_EQ(qb_image_alloc_pixels(46341, 46341, 1), nullptr);  // just over 2^31 bytes
  EXPECT_EQ(qb_image_alloc_pixels(0, 5, 3), nullptr);
  EXPECT_EQ(qb_image_alloc_pixels(5, -1, 3), nullptr);
  EXPECT_EQ(qb_image_alloc_pixels(2, 2, 5), nullptr);
  unsigned char *p = qb_image_alloc_pixels(2, 2, 4);
  ASSERT_NE(p, nullptr);
  p[15] = 1;
  myfree(p);
}

}  // namespace
