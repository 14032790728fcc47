#pragma once

#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

// The balloon backgrounds of bodies and the head: the grey glass picture,
// tinted and stretched as a nine-slice image.
class BalloonUtil {
public:
    // Loads the glass once; later calls do nothing. Called by the first use.
    static void initialize();
    // An image of w x (h + 1) showing the balloon in `color`; fully
    // transparent when the glass could not be loaded. Needs w >= 20, h >= 19.
    static platform::Image balloonWithSizeColor(platform::Size size, platform::Color color);
    // The loaded glass; invalid when the resource is missing or unreadable.
    static const platform::Image& balloonGlass();

private:
    static platform::Image drawBalloon(platform::Size size, platform::Color color);
};
