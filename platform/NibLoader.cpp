/*
 * Turns JSON descriptions of views into view objects and hands the named ones to an owner. A load
 * by name finds the file and takes its parsed JSON from a cache, a load from text parses directly,
 * and both end in buildFile. There a Builder walks the tree recursively, makes views through the
 * class registry and applies the keys through a table of setters. Mistakes are thrown as NibError
 * with the path to the bad key and become an empty result plus a text in lastErrorText, which all
 * loads share. Classes must be registered before a file that names them is loaded.
 */
#include "NibLoader.h"

#include "Log.h"

#include "Button.h"
#include "Image.h"
#include "Resources.h"
#include "ScrollView.h"
#include "TextView.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

namespace platform {

namespace {
const LogCategory logInterface("interface");
}

namespace {

using json = nlohmann::json;

constexpr const char* formatName = "zub-interface";
constexpr int formatVersion = 1;
constexpr const char* fileType = "ui-json";

// A mistake in a file, with the path of keys that leads to it.
struct NibError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::map<std::string, NibLoader::ViewFactory>& registry()
{
    // Built on first use, so a registration made during static initialisation of another file
    // already finds the map. The built-in classes go in before any registration, which lets a
    // program replace "View" or "Button" with a factory of its own.
    static std::map<std::string, NibLoader::ViewFactory> classes = [] {
        std::map<std::string, NibLoader::ViewFactory> builtIn;
        builtIn["View"] = [](Rect f) { return std::make_unique<View>(f); };
        builtIn["TextView"] = [](Rect f) { return std::make_unique<TextView>(f); };
        builtIn["ScrollView"] = [](Rect f) { return std::make_unique<ScrollView>(f); };
        builtIn["Button"] = [](Rect f) { return std::make_unique<Button>(f); };
        return builtIn;
    }();
    return classes;
}

std::string& lastErrorText()
{
    static std::string text;
    return text;
}

// Paths grow as the recursion descends: a bad second number in the frame of the third subview of
// the first object is reported at "objects[0].subviews[2].frame[1]".
[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw NibError(where + ": " + what);
}

float number(const json& v, const std::string& where)
{
    // Integers and fractions both pass; true, null and "13" do not, since nothing is converted
    // from another type.
    if (!v.is_number())
        fail(where, "a number was expected");
    return v.get<float>();
}

bool boolean(const json& v, const std::string& where)
{
    if (!v.is_boolean())
        fail(where, "true or false was expected");
    return v.get<bool>();
}

std::string text(const json& v, const std::string& where)
{
    if (!v.is_string())
        fail(where, "a string was expected");
    return v.get<std::string>();
}

std::vector<float> numbers(const json& v, std::size_t count, const std::string& where)
{
    // The length is checked before the elements, so callers may index the result up to count - 1
    // without a check. A frame of [10, 20, 30] fails as a whole, with "an array of 4 numbers was
    // expected".
    if (!v.is_array() || v.size() != count)
        fail(where, "an array of " + std::to_string(count) + " numbers was expected");
    std::vector<float> out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(number(v[i], where + "[" + std::to_string(i) + "]"));
    return out;
}

Size size(const json& v, const std::string& where)
{
    auto n = numbers(v, 2, where);
    return {n[0], n[1]};
}

Color color(const json& v, const std::string& where)
{
    auto n = numbers(v, 4, where);
    return {n[0], n[1], n[2], n[3]};
}

// One Builder serves one whole file: the outlet names it has seen span all top-level objects and
// nested views. Outlets are collected as plain pointers and not given out here, because a later
// view may still fail.
class Builder {
public:
    std::unique_ptr<View> build(const json& node, const std::string& where);
    std::vector<std::pair<std::string, View*>> outlets;

private:
    using Setter = std::function<void(const json&, const std::string&)>;
    // The apply functions set nothing themselves; they add the keys a class understands to the
    // table. The setters hold a reference to the view, so the table must not outlive it.
    void applyTextView(TextView&, std::map<std::string, Setter>&);
    void applyScrollView(ScrollView&, std::map<std::string, Setter>&);
    void applyButton(Button&, std::map<std::string, Setter>&);

    std::set<std::string> m_outletNames;
};

void Builder::applyTextView(TextView& t, std::map<std::string, Setter>& s)
{
    s["string"] = [&t](const json& v, const std::string& w) { t.setString(text(v, w)); };
    s["font"] = [&t](const json& v, const std::string& w) {
        if (!v.is_object())
            fail(w, "an object was expected");
        // Keys left out take these defaults, not the view's earlier font: {"size": 18} gives
        // DejaVu Sans, 18, not bold. Family, size and weight are gathered first because setFont
        // takes them together.
        std::string family = "DejaVu Sans";
        float pixelSize = 13;
        bool bold = false;
        for (auto& [key, value] : v.items()) {
            std::string at = w + "." + key;
            if (key == "family")
                family = text(value, at);
            else if (key == "size")
                pixelSize = number(value, at);
            else if (key == "bold")
                bold = boolean(value, at);
            else
                fail(at, "unknown key");
        }
        t.setFont(family, pixelSize, bold);
    };
    s["textColor"] = [&t](const json& v, const std::string& w) { t.setTextColor(color(v, w)); };
    s["backgroundColor"] = [&t](const json& v, const std::string& w) { t.setBackgroundColor(color(v, w)); };
    s["drawsBackground"] = [&t](const json& v, const std::string& w) { t.setDrawsBackground(boolean(v, w)); };
    s["editable"] = [&t](const json& v, const std::string& w) { t.setEditable(boolean(v, w)); };
    s["selectable"] = [&t](const json& v, const std::string& w) { t.setSelectable(boolean(v, w)); };
    s["richText"] = [&t](const json& v, const std::string& w) { t.setRichText(boolean(v, w)); };
    s["fieldEditor"] = [&t](const json& v, const std::string& w) { t.setFieldEditor(boolean(v, w)); };
    s["horizontallyResizable"] = [&t](const json& v, const std::string& w) { t.setHorizontallyResizable(boolean(v, w)); };
    s["verticallyResizable"] = [&t](const json& v, const std::string& w) { t.setVerticallyResizable(boolean(v, w)); };
    s["minSize"] = [&t](const json& v, const std::string& w) { t.setMinSize(size(v, w)); };
    s["maxSize"] = [&t](const json& v, const std::string& w) { t.setMaxSize(size(v, w)); };
    s["textContainerWidth"] = [&t](const json& v, const std::string& w) { t.setTextContainerWidth(number(v, w)); };
    s["lineFragmentPadding"] = [&t](const json& v, const std::string& w) { t.setLineFragmentPadding(number(v, w)); };
}

void Builder::applyScrollView(ScrollView& sv, std::map<std::string, Setter>& s)
{
    s["hasVerticalScroller"] = [&sv](const json& v, const std::string& w) { sv.setHasVerticalScroller(boolean(v, w)); };
    // The document view is built by this same Builder, so its outlets are collected and checked
    // for repeats along with the rest of the file.
    s["documentView"] = [this, &sv](const json& v, const std::string& w) { sv.setDocumentView(build(v, w)); };
}

void Builder::applyButton(Button& b, std::map<std::string, Setter>& s)
{
    s["image"] = [&b](const json& v, const std::string& w) { b.setImage(Image::imageNamed(text(v, w))); };
    s["bordered"] = [&b](const json& v, const std::string& w) { b.setBordered(boolean(v, w)); };
}

std::unique_ptr<View> Builder::build(const json& node, const std::string& where)
{
    if (!node.is_object())
        fail(where, "a view object was expected");
    // Checked first because operator[] on a constant JSON object requires the key to exist.
    if (!node.contains("class"))
        fail(where, "\"class\" is missing");
    std::string className = text(node["class"], where + ".class");
    auto factory = registry().find(className);
    if (factory == registry().end())
        fail(where + ".class", "no view class \"" + className + "\"");
    if (!node.contains("frame"))
        fail(where, "\"frame\" is missing");
    auto f = numbers(node["frame"], 4, where + ".frame");
    std::unique_ptr<View> view = factory->second(makeRect(f[0], f[1], f[2], f[3]));
    // A registered factory may answer null, and the view is dereferenced right below.
    if (!view)
        fail(where, "the class \"" + className + "\" made no view");
    View& v = *view;

    std::map<std::string, Setter> setters;
    // Both keys were used above to make the view. They need entries all the same, or the loop
    // below would reject them as unknown.
    setters["class"] = [](const json&, const std::string&) { };
    setters["frame"] = [](const json&, const std::string&) { };
    setters["hidden"] = [&v](const json& j, const std::string& w) { v.setHidden(boolean(j, w)); };
    setters["outlet"] = [this, &v](const json& j, const std::string& w) {
        std::string name = text(j, w);
        // insert answers false in its second part when the name is already there, so one call both
        // checks and records it.
        if (name.empty() || !m_outletNames.insert(name).second)
            fail(w, "outlet \"" + name + "\" is empty or named twice");
        // The pointer stays good when the view's unique_ptr is moved into its parent or the
        // result, since the view itself does not move.
        outlets.emplace_back(name, &v);
    };
    setters["subviews"] = [this, &v](const json& j, const std::string& w) {
        if (!j.is_array())
            fail(w, "an array of views was expected");
        for (std::size_t i = 0; i < j.size(); ++i)
            v.addSubview(build(j[i], w + "[" + std::to_string(i) + "]"));
    };
    // The casts look at the object made, not at its class name, so a registered class derived from
    // TextView accepts the text keys as well.
    if (auto* t = dynamic_cast<TextView*>(&v))
        applyTextView(*t, setters);
    if (auto* sv = dynamic_cast<ScrollView*>(&v))
        applyScrollView(*sv, setters);
    if (auto* b = dynamic_cast<Button*>(&v))
        applyButton(*b, setters);

    // The text goes in once every size and flag is set, so that it is laid
    // out and fitted as the file means; keys otherwise come in any order.
    for (bool late : {false, true}) {
        // The JSON library hands out keys in alphabetical order, so a single pass would set
        // "string" before "textContainerWidth" and "verticallyResizable". The first pass applies
        // everything but "string", the second only "string". An unknown key already fails in the
        // first.
        for (auto& [key, value] : node.items()) {
            auto setter = setters.find(key);
            if (setter == setters.end())
                fail(where + "." + key, "unknown key for a " + className);
            if ((key == "string") == late)
                setter->second(value, where + "." + key);
        }
    }
    return view;
}

std::optional<NibLoader::TopLevelObjects> buildFile(const json& file, NibOwner& owner)
{
    // Cleared first, so that after a successful load the text is empty.
    lastErrorText().clear();
    try {
        if (!file.is_object())
            fail("file", "an object was expected");
        // Unknown keys are looked for before the required ones: a misspelt "verson" is reported by
        // its own name, not as a bad "version".
        for (auto& [key, value] : file.items())
            if (key != "format" && key != "version" && key != "objects")
                fail(key, "unknown key");
        if (!file.contains("format") || file["format"] != formatName)
            fail("format", std::string("must be \"") + formatName + "\"");
        if (!file.contains("version") || file["version"] != formatVersion)
            fail("version", "must be " + std::to_string(formatVersion));
        if (!file.contains("objects") || !file["objects"].is_array())
            fail("objects", "an array of views was expected");
        Builder builder;
        NibLoader::TopLevelObjects objects;
        const json& list = file["objects"];
        for (std::size_t i = 0; i < list.size(); ++i)
            objects.push_back(builder.build(list[i], "objects[" + std::to_string(i) + "]"));
        // Only a file that was read whole reaches the owner.
        for (auto& [name, view] : builder.outlets)
            owner.setOutlet(name, view);
        // The outlets point into these objects, so the receiver must keep them as long as it uses
        // the outlets.
        return objects;
    } catch (const json::exception& e) {
        // Only JSON errors and NibError are turned into an empty result; other exceptions, such as
        // one thrown by a factory or by setOutlet, go through to the caller.
        lastErrorText() = std::string("not JSON: ") + e.what();
    } catch (const NibError& e) {
        lastErrorText() = e.what();
    }
    return std::nullopt;
}

std::optional<json> parse(const std::string& source)
{
    try {
        return json::parse(source);
    } catch (const json::exception& e) {
        lastErrorText() = std::string("not JSON: ") + e.what();
    }
    return std::nullopt;
}

// The launch makes a thousand bodies from one file: it is read and parsed
// again only once it changed on disk.
struct ParsedFile {
    // Time and size are compared together: a rewrite within one tick of the file clock is still
    // noticed when the length differs.
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    json contents;
};

std::map<std::filesystem::path, ParsedFile>& parsedFiles()
{
    static std::map<std::filesystem::path, ParsedFile> files;
    return files;
}

// The contents of the file of interface `name`, parsed; none, told once,
// when it cannot be read or is no JSON.
const json* parsedFile(const std::filesystem::path& path, const std::string& name)
{
    std::error_code ec;
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(path, ec);
    // The second call is skipped after a failure because its success would clear ec and hide that
    // the time is unknown.
    const std::uintmax_t size = ec ? 0 : std::filesystem::file_size(path, ec);
    auto known = parsedFiles().find(path);
    if (!ec && known != parsedFiles().end() && known->second.modified == modified && known->second.size == size)
        return &known->second.contents;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    // Tests the file stream, not the copy: an empty file passes here and is then turned down by
    // the parser.
    if (!in) {
        lastErrorText() = "cannot read " + path.string();
        // The interface's name is the key, so one interface is told once whatever goes wrong with
        // it later; lastErrorText is still renewed at each failure.
        logWarningOnce(logInterface, name, lastErrorText());
        return nullptr;
    }
    std::optional<json> parsed = parse(contents.str());
    if (!parsed) {
        logWarningOnce(logInterface, name, path.string() + ": " + lastErrorText());
        return nullptr;
    }
    // Only parsed files are stored, so a broken one is read again at the next load. Adding other
    // files to the map does not move this entry, and the pointer holds until the same path is
    // parsed anew.
    return &(parsedFiles()[path] = {modified, size, std::move(*parsed)}).contents;
}

}

void NibLoader::registerViewClass(const std::string& className, ViewFactory factory)
{
    // The cache holds JSON and not views, so a replaced factory also counts for files already
    // read.
    registry()[className] = std::move(factory);
}

bool NibLoader::isViewClassRegistered(const std::string& className)
{
    return registry().count(className) > 0;
}

std::optional<NibLoader::TopLevelObjects> NibLoader::loadNibNamedOwner(const std::string& name, NibOwner& owner)
{
    auto path = pathForResourceOfType(name, fileType);
    if (!path) {
        // Names that are empty or contain a slash end here too, since the lookup refuses them.
        lastErrorText() = "no interface file \"" + name + "." + fileType + "\" in " + resourcesDirectory().string();
        logWarningOnce(logInterface, name, lastErrorText());
        return std::nullopt;
    }
    const json* file = parsedFile(*path, name);
    if (!file)
        return std::nullopt;
    auto objects = buildFile(*file, owner);
    // Failures to read or parse were already told by parsedFile; this covers files that are valid
    // JSON but no valid interface.
    if (!objects)
        logWarningOnce(logInterface, name, path->string() + ": " + lastErrorText());
    return objects;
}

std::optional<NibLoader::TopLevelObjects> NibLoader::loadNibFromStringOwner(const std::string& source, NibOwner& owner)
{
    // A load from text writes no warning; the caller learns the reason from lastError().
    lastErrorText().clear();
    std::optional<json> file = parse(source);
    if (!file)
        return std::nullopt;
    return buildFile(*file, owner);
}

const std::string& NibLoader::lastError()
{
    // This refers to the live text, which the next load changes; copy it to keep it.
    return lastErrorText();
}

}
