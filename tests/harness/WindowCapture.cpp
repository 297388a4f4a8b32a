/*
 * Finds a viewable window by its title on an X display and copies what it shows into a Picture.
 * captureWindow opens its own connection, searches from the root with findWindow, reads the window
 * with XGetImage at its attributes' size, and turns each pixel into 8-bit red, green and blue by
 * the image's masks.
 */
#include "tests/harness/WindowCapture.hpp"

#if defined(TESSALINES_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <memory>

namespace harness {

#if defined(TESSALINES_X11)
namespace {

// The mapped window titled `title` among root's descendants (a window manager would wrap it in a
// frame), or 0.
Window findWindow(Display* display, Window parent, const std::string& title) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count)) return 0;
    // Frees the child list with XFree on every return, including when a match is found.
    std::unique_ptr<Window, int (*)(void*)> owned(children, XFree);
    for (unsigned int i = 0; i < count; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        const bool mapped =
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable;
        if (mapped && XFetchName(display, children[i], &name) && name) {
            const bool same = title == name;
            XFree(name);
            if (same) return children[i];
        }
        // Descends into every child, mapped or not, so a window inside a frame is found; the first
        // match returns at once.
        if (Window found = findWindow(display, children[i], title)) return found;
    }
    return 0;
}

}  // namespace

std::optional<Picture> captureWindow(const std::string& name, const std::string& title) {
    std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(name.c_str()), XCloseDisplay);
    if (!display) return std::nullopt;
    Window window = findWindow(display.get(), DefaultRootWindow(display.get()), title);
    XWindowAttributes attributes;
    if (!window || !XGetWindowAttributes(display.get(), window, &attributes)) return std::nullopt;
    auto destroy = [](XImage* i) { XDestroyImage(i); };  // a macro: no function to point at
    std::unique_ptr<XImage, decltype(destroy)> image(
        XGetImage(display.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap),
        destroy);
    if (!image) return std::nullopt;
    Picture picture;
    picture.width = attributes.width;
    picture.height = attributes.height;
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    const unsigned long red = image->red_mask, green = image->green_mask, blue = image->blue_mask;
    auto channel = [](unsigned long pixel, unsigned long mask) -> std::uint32_t {
        // A zero mask gives 0 and keeps the shift loop below from never ending.
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        // Scales the field to 0 to 255. For mask 0xF800, shift is 11 and top 31, so a field of 16
        // gives 16 * 255 / 31 = 131.
        const unsigned long value = (pixel & mask) >> shift, top = mask >> shift;
        return static_cast<std::uint32_t>(value * 255 / top);
    };
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long p = XGetPixel(image.get(), x, y);
            // Alpha is always 0xFF, then red, green and blue in the lower three bytes.
            picture.pixels.push_back(0xFF000000u | channel(p, red) << 16 | channel(p, green) << 8 | channel(p, blue));
        }
    return picture;
}

#else

// A build without X11 captures nothing.
std::optional<Picture> captureWindow(const std::string&, const std::string&) { return std::nullopt; }

#endif

}  // namespace harness
