// Icons and cursors: the resources melvres compiles from .ico and .cur
// files, loaded by size and drawn with their transparency, the system's
// own, and the compiler's refusals.
#include <cstdlib>
#include <fstream>

#include "window_fixture.hpp"

namespace melv::test {
namespace {

using IconsTest = WindowTest;

// A 40 x 40 memory context filled with one colour.
struct Canvas {
  // dc is made in the member initializer, so it already exists when the constructor body selects
  // the bitmap into it.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  explicit Canvas(COLORREF background) {
    // The bitmap is made compatible with the screen rather than with dc. A fresh memory context
    // holds a one-pixel monochrome bitmap, and a bitmap compatible with it would be monochrome
    // too. The screen context is released at once because only its format is needed.
    HDC screen = GetDC(nullptr);
    bitmap = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(nullptr, screen);
    // The previous object is kept so the destructor can select it back before deleting the bitmap,
    // since GDI will not delete a bitmap that is still selected into a context.
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    const RECT all{0, 0, 40, 40};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  // The teardown order matters: deselect the bitmap, delete it, then delete the context.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
};

TEST_F(IconsTest, AnIconIsLoadedBySizeAndDrawnWithItsTransparency) {
  HICON icon = LoadIconW(dialogs(), u"APP");
  ASSERT_NE(icon, nullptr) << GetLastError();
  // Resource names compare without regard to case, so "app" finds the same resource and LoadIconW
  // returns the very same handle.
  EXPECT_EQ(LoadIconW(dialogs(), u"app"), icon) << "LoadIconW shares one icon";
  SIZE size{};
  BOOL is_cursor = TRUE;
  ASSERT_TRUE(PlatIconInfo(icon, &size, nullptr, &is_cursor));
  EXPECT_EQ(size.cx, 32) << "the image nearest the system size";
  EXPECT_FALSE(is_cursor);
  EXPECT_TRUE(DestroyIcon(icon));
  // Because the icon is shared, DestroyIcon reports success but does not free it, and the handle
  // still answers PlatIconInfo.
  EXPECT_TRUE(PlatIconInfo(icon, nullptr, nullptr, nullptr)) << "a shared icon stays";

  // LoadImageW without LR_SHARED gives this icon a handle of its own. That is why the first
  // DestroyIcon on it succeeds and the second fails.
  HICON small = static_cast<HICON>(LoadImageW(dialogs(), u"APP", IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  ASSERT_TRUE(PlatIconInfo(small, &size, nullptr, nullptr));
  EXPECT_EQ(size.cx, 16);

  // Each case draws an icon at (4,4), stretched to 32 x 32, onto a green canvas. It then samples
  // the centre (20,20), a corner pixel (5,5) just inside the icon, and (38,38) outside it.
  // DI_NORMAL shows red at the centre and green through the transparent corner. DI_MASK alone
  // shows the mask, black where opaque and white where transparent. DI_IMAGE alone shows black in
  // the corner. The 16-pixel icon, stretched to 32, gives the same pixels as the large one.
  const struct Case {
    HICON icon;
    UINT flags;
    COLORREF centre, corner;
  } cases[] = {
      {icon, DI_NORMAL, RGB(255, 0, 0), RGB(0, 128, 0)},
      {small, DI_NORMAL, RGB(255, 0, 0), RGB(0, 128, 0)},
      {icon, DI_MASK, RGB(0, 0, 0), RGB(255, 255, 255)},
      {icon, DI_IMAGE, RGB(255, 0, 0), RGB(0, 0, 0)},
  };
  for (const Case &c : cases) {
    // A fresh canvas for each case keeps one draw from showing through into the next.
    Canvas canvas(RGB(0, 128, 0));
    ASSERT_TRUE(DrawIconEx(canvas.dc, 4, 4, c.icon, 32, 32, 0, nullptr, c.flags));
    EXPECT_EQ(GetPixel(canvas.dc, 20, 20), c.centre) << c.flags;
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), c.corner) << c.flags;
    EXPECT_EQ(GetPixel(canvas.dc, 38, 38), RGB(0, 128, 0)) << "outside the icon";
  }
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_FALSE(DestroyIcon(small));
  EXPECT_EQ(LoadIconW(dialogs(), u"NOSUCH"), nullptr);
  // The failed load leaves ERROR_RESOURCE_NAME_NOT_FOUND as the thread's last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(IconsTest, CursorsKeepTheirHotSpotAndTheThreadsCursorChanges) {
  HCURSOR pointer = LoadCursorW(dialogs(), u"POINTER");
  ASSERT_NE(pointer, nullptr) << GetLastError();
  POINT hotspot{};
  BOOL is_cursor = FALSE;
  // A cursor handle passes as an HICON here, and PlatIconInfo reports its hot spot and that it is
  // a cursor.
  ASSERT_TRUE(PlatIconInfo(reinterpret_cast<HICON>(pointer), nullptr, &hotspot, &is_cursor));
  EXPECT_TRUE(is_cursor);
  EXPECT_EQ(hotspot.x, 5);
  EXPECT_EQ(hotspot.y, 7);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  // SetCursor returns the thread's previous cursor. Setting the arrow first makes the return of
  // the next call known in advance.
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(pointer), arrow);
  EXPECT_EQ(GetCursor(), pointer);

  Canvas canvas(RGB(0, 0, 255));
  // A width and height of 0 with DI_NORMAL draw the cursor at its own size. The samples check
  // white near the top, black lower down, and the untouched blue corner.
  ASSERT_TRUE(DrawIconEx(canvas.dc, 0, 0, reinterpret_cast<HICON>(pointer), 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(canvas.dc, 16, 4), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc, 16, 28), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0, 0, 255)) << "outside the mask's disc";
}

TEST_F(IconsTest, TheSystemsIconsAreShared) {
  // For each system icon, two loads must give one handle, and DestroyIcon must leave that handle
  // valid.
  for (LPCWSTR id : {IDI_APPLICATION, IDI_HAND, IDI_QUESTION, IDI_WARNING, IDI_INFORMATION}) {
    HICON icon = LoadIconW(nullptr, id);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, id), icon);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_TRUE(PlatIconInfo(icon, nullptr, nullptr, nullptr));
  }
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(12345)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// Writes the source to icons.mrc and runs melvres on it through the shell, redirecting standard
// error to errors.txt. It returns that file's text and ignores the exit status, so callers judge
// each run only by its messages.
std::string run_melvres(const std::string &folder, const std::string &source) {
  {
    std::ofstream out(folder + "/icons.mrc");
    out << source;
  }
  const std::string command = std::string(MELV_MELVRES) + " --language 0x0409 --image " + folder +
                              "/out.bin --source " + folder + "/out.c " + folder + "/icons.mrc 2>" + folder +
                              "/errors.txt";
  std::system(command.c_str());
  std::ifstream in(folder + "/errors.txt");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(IconsTest, MelvresRefusesIconsItCannotRead) {
  const std::string folder = root().string();
  std::ifstream ico(std::string(MELV_ICON_FIXTURES) + "/app.ico", std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(ico)), std::istreambuf_iterator<char>());
  ASSERT_GT(good.size(), 100u);
  const auto write = [&](const std::string &name, std::string bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out << bytes;
  };
  std::string png = good;
  // Bytes 18 and 19 are read as a little-endian offset. Writing 0x89 and 'P' at that offset makes
  // the first image begin like a PNG signature.
  png[good[18] | good[19] << 8] = static_cast<char>(0x89);  // the first image's offset
  png[(good[18] | good[19] << 8) + 1] = 'P';
  std::string outside = good;
  outside[14] = static_cast<char>(0xFF);  // the first image's size, far too large
  outside[15] = static_cast<char>(0xFF);
  write("png.ico", png);
  write("outside.ico", outside);
  // Ten bytes are too few to hold the directory the header announces.
  write("short.ico", good.substr(0, 10));
  const struct Case {
    const char *source;
    const char *message;
  } cases[] = {
      {"icon A \"png.ico\"\n", "icons.mrc:1: icon refused: image 1 is a PNG image"},
      {"icon A \"outside.ico\"\n", "icons.mrc:1: icon refused: image 1 lies outside the file"},
      {"icon A \"short.ico\"\n", "icons.mrc:1: icon refused: its directory runs past the end"},
      {"\ncursor A \"short.ico\"\n", "icons.mrc:2: cursor refused: not a .cur file"},
  };
  // Every run rewrites icons.mrc and errors.txt, so one case's messages cannot leak into the next.
  for (const Case &c : cases) {
    const std::string errors = run_melvres(folder, c.source);
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.source << errors;
  }
}

}  // namespace
}  // namespace melv::test
