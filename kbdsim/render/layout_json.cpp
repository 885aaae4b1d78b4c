/*
 * Writes a probed layout as JSON Lines, one object for each listed key or for each character asked
 * about. The nesting of the JSON follows the scopes of the code: a Fields writes its opening brace
 * when made and its closing one when destroyed, and everything in between goes into the same
 * string. An inner object therefore has to end before the outer one goes on, and the outer one
 * before the line end is added, which is what the extra blocks in the loops are for.
 */
#include "kbdsim/render/layout_json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbdsim/language/key_names.h"
#include "kbdsim/language/virtual_keys.h"
#include "kbdsim/layout/key_labels.h"
#include "kbdsim/layout/ways.h"
#include "kbdsim/render/layout_text.h"
#include "kbdsim/text/json_string.h"
#include "kbdsim/text/utf8.h"

namespace kbdsim {

namespace {

// Fields written one after the other into an object: each is preceded by
// its comma where one is due.
class Fields {
public:
    explicit Fields(std::string& text) : text_(text) { text_ += '{'; }
    ~Fields() { text_ += '}'; }
    // A copy would write a second closing brace into the same text.
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;

    // The field's name; its value is appended to the text next.
    std::string& Name(std::string_view name)
    {
        text_ += first_ ? "" : ", ";
        first_ = false;
        AppendJsonString(text_, name);
        text_ += ": ";
        return text_;
    }
    void Number(std::string_view name, std::uint32_t value) { Name(name) += std::to_string(value); }
    void Bool(std::string_view name, bool value) { Name(name) += value ? "true" : "false"; }
    // A string, or null where it is empty.
    void String(std::string_view name, std::string_view value)
    {
        if (value.empty())
            Name(name) += "null";
        else
            AppendJsonString(Name(name), value);
    }

private:
    std::string& text_;
    bool first_ = true;
};

// The code is written in decimal and stays even where Utf8 gives an empty string and char turns
// into null.
void AppendCharacter(std::string& text, std::uint32_t character, bool dead)
{
    Fields fields(text);
    fields.String("char", Utf8(character));
    fields.Number("code", character);
    fields.Bool("dead", dead);
}

// A layer without a legend keeps its field, as null, so each key's object has the same fields.
void AppendLegend(Fields& fields, std::string_view name, const std::optional<Legend>& legend)
{
    std::string& text = fields.Name(name);
    if (legend)
        AppendCharacter(text, legend->character, legend->dead);
    else
        text += "null";
}

void AppendWay(std::string& text, const LayoutProbe& probe, const Way& way)
{
    Fields fields(text);
    fields.String("text", WayText(probe, way));
    // This is the same string as text: the list is built in place and has to be closed before the
    // next field of the way.
    std::string& strokes = fields.Name("strokes");
    strokes += '[';
    for (std::size_t i = 0; i < way.strokes.size(); ++i) {
        strokes += i > 0 ? ", " : "";
        // Destroyed at the end of each round, so its brace is written before the comma of the next
        // stroke.
        Fields stroke(strokes);
        stroke.Number("key", way.strokes[i].key);
        stroke.String("label", WritableLabel(probe, way.strokes[i].key));
        stroke.String("layer", NamesOf(way.strokes[i].layer).field);
    }
    strokes += ']';
    // The number of strokes tells the kinds of way apart: more than one gives the accent, none
    // gives the Alt+number digits, and exactly one leaves both fields null.
    fields.String("dead", way.strokes.size() > 1 ? Utf8(way.accent) : "");
    fields.String("altNumber", way.strokes.empty() ? AltNumberDigits(way.character) : "");
}

}  // namespace

std::string KeysJson(const LayoutProbe& probe)
{
    std::string text;
    // The index is the key number and 0 is passed over. The narrower copy below holds the number
    // only up to 255.
    for (std::size_t number = 1; number < probe.keys.size(); ++number) {
        const ProbedKey& key = probe.keys[number];
        std::uint8_t n = static_cast<std::uint8_t>(number);
        if (!IsListed(key))
            continue;
        {
            Fields fields(text);
            fields.Number("key", n);
            fields.String("label", WritableLabel(probe, n));
            fields.String("name", NameOfKey(n));
            fields.Number("vk", key.vk);
            // A key that is listed only as the AltGr lock may deliver nothing; its vkName is then
            // null while vk is still a number.
            fields.String("vkName", key.delivers ? VirtualKeyName(key.vk) : "");
            fields.Bool("altGrLock", key.altGrLockKey);
            // Writes each layer of kLayers in full, also the lock layers that KeysListing leaves
            // out for repeating AltGr.
            for (Layer layer : kLayers)
                AppendLegend(fields, NamesOf(layer).field, LegendOn(key, layer));
            std::string& pad = fields.Name("pad");
            if (key.overlay)
                AppendCharacter(pad, *key.overlay, false);
            else
                pad += "null";
        }
        text += '\n';
    }
    return text;
}

std::string HowToJson(const LayoutProbe& probe, const std::vector<std::uint32_t>& characters)
{
    std::string text;
    for (std::uint32_t c : characters) {
        {
            Fields fields(text);
            fields.String("char", Utf8(c));
            fields.Number("code", c);
            std::string& ways = fields.Name("ways");
            ways += '[';
            // A character that nothing types keeps its line, with an empty list of ways.
            std::vector<Way> found = WaysOf(probe, c);
            for (std::size_t i = 0; i < found.size(); ++i) {
                ways += i > 0 ? ", " : "";
                AppendWay(ways, probe, found[i]);
            }
            ways += ']';
        }
        text += '\n';
    }
    return text;
}

}  // namespace kbdsim
