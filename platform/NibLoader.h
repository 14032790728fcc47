#pragma once

// Interface files: views described in JSON, created by name and handed to an
// owner whose outlets they fill.
//
// A file is resources/<name>.ui-json:
//
//   {
//     "format": "zub-interface",
//     "version": 1,
//     "objects": [ VIEW, ... ]          the top-level objects, in order
//   }
//
// where a VIEW is an object with
//
//   "class"    (required) a registered class name: "View", "TextView",
//              "ScrollView", "Button", or one the program registered
//   "frame"    (required) [x, y, width, height] in the superview's
//              coordinates (top-level objects: the window's)
//   "outlet"   the owner's outlet this view fills (names are unique per file)
//   "hidden"   boolean
//   "subviews" [ VIEW, ... ], drawn in order, the last frontmost
//
// and, for a TextView (or a registered class that is one):
//   "string" text; "font" {"family": name, "size": units, "bold": boolean};
//   "textColor", "backgroundColor" [r, g, b, a] from 0 to 1;
//   "drawsBackground", "editable", "selectable", "richText", "fieldEditor",
//   "horizontallyResizable", "verticallyResizable" booleans; "minSize",
//   "maxSize" [width, height];
//   "textContainerWidth", "lineFragmentPadding" numbers;
// for a ScrollView: "hasVerticalScroller" boolean, "documentView" VIEW;
// for a Button: "image" (an image resource's name), "bordered".
//
// Any other key, a wrong type, an unknown class or a repeated outlet makes the
// whole file fail: nothing is created and no outlet is touched.

#include "Geometry.h"
#include "View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The object an interface file is loaded for.
class NibOwner {
public:
    virtual ~NibOwner() = default;
    // Called once per named view, after every view of the file was made.
    // Outlets the owner does not know it may ignore.
    virtual void setOutlet(const std::string& name, View* view) = 0;
};

class NibLoader {
public:
    using ViewFactory = std::function<std::unique_ptr<View>(Rect frame)>;
    using TopLevelObjects = std::vector<std::unique_ptr<View>>;

    // Makes `className` known to interface files; a second registration of
    // the same name replaces the first.
    static void registerViewClass(const std::string& className, ViewFactory);
    static bool isViewClassRegistered(const std::string& className);

    // Loads resources/<name>.ui-json for `owner`: answers the top-level
    // objects, which the owner then owns, or none when the file is missing or
    // malformed (lastError() says why).
    static std::optional<TopLevelObjects> loadNibNamedOwner(const std::string& name, NibOwner& owner);
    // The same from the file's text.
    static std::optional<TopLevelObjects> loadNibFromStringOwner(const std::string& json, NibOwner& owner);

    static const std::string& lastError();
};

}
