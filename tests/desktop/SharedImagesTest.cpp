// Images through memory shared with the X server, on a connection of the
// test's own: what the server holds afterwards is read back from it.

#include "platform/desktop/X11SharedImages.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

std::uint32_t pixelAt(xcb_connection_t* c, std::uint32_t drawable, int x, int y)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(x), std::int16_t(y), 1, 1, ~0u), nullptr);
    std::uint32_t pixel = 0;
    if (reply && xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&pixel, xcb_get_image_data(reply), 4);
    std::free(reply);
    return pixel & 0xFFFFFFu;
}

// More images than the shared memory holds at once, each of its own colour
// into a pixmap of its own: the memory is written over again and again, and
// every pixmap must still hold its own colour, all of it.
TEST(SharedImages, EveryImageArrivesWholeThoughTheMemoryIsWrittenOverAgain)
{
    std::unique_ptr<xcb_connection_t, Disconnect> owned(xcb_connect(nullptr, nullptr));
    xcb_connection_t* c = owned.get();
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (screen->root_depth != 24 && screen->root_depth != 32)
        GTEST_SKIP() << "pixels of 32 bits need a screen of 24 or 32";
    constexpr int width = 200, height = 100, count = 120;
    platform::desktop::X11SharedImages shared(c);
    std::vector<std::uint32_t> pixmaps;
    std::vector<std::uint32_t> pixels(std::size_t(width * height));
    for (int i = 0; i < count; ++i) {
        const std::uint32_t pixmap = xcb_generate_id(c), context = xcb_generate_id(c);
        xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, width, height);
        xcb_create_gc(c, context, pixmap, 0, nullptr);
        std::fill(pixels.begin(), pixels.end(), 0xFF000000u | std::uint32_t(i * 0x020301 + 0x100000));
        ASSERT_TRUE(shared.put(pixmap, context, screen->root_depth, width, 0, height,
            reinterpret_cast<const unsigned char*>(pixels.data()), width * 4))
            << "a local server maps our memory";
        xcb_free_gc(c, context);
        pixmaps.push_back(pixmap);
    }
    for (int i = 0; i < count; ++i) {
        const std::uint32_t want = std::uint32_t(i * 0x020301 + 0x100000) & 0xFFFFFFu;
        EXPECT_EQ(pixelAt(c, pixmaps[std::size_t(i)], 0, 0), want) << "image " << i << ", first pixel";
        EXPECT_EQ(pixelAt(c, pixmaps[std::size_t(i)], width - 1, height - 1), want) << "image " << i << ", last pixel";
        xcb_free_pixmap(c, pixmaps[std::size_t(i)]);
    }

    // Rows of an image go to the same rows, and an image too large for the
    // memory is left to the caller.
    const std::uint32_t pixmap = xcb_generate_id(c), context = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, screen->root, width, height);
    xcb_create_gc(c, context, pixmap, 0, nullptr);
    for (int y = 0; y < height; ++y)
        std::fill_n(pixels.begin() + y * width, width, 0xFF000000u | std::uint32_t(y));
    ASSERT_TRUE(shared.put(pixmap, context, screen->root_depth, width, 40, 20,
        reinterpret_cast<const unsigned char*>(pixels.data()), width * 4));
    EXPECT_EQ(pixelAt(c, pixmap, 5, 40), 40u);
    EXPECT_EQ(pixelAt(c, pixmap, 5, 59), 59u);
    const std::vector<std::uint32_t> huge(std::size_t(2000) * 2000);
    EXPECT_FALSE(shared.put(pixmap, context, screen->root_depth, 2000, 0, 2000,
        reinterpret_cast<const unsigned char*>(huge.data()), 2000 * 4));
    xcb_free_gc(c, context);
    xcb_free_pixmap(c, pixmap);
}

}
