/*
 * Turns a trace record into one line of JSON. AppendJsonLine lets the JsonObject constructor write
 * t and kind, AddFields visits the body and appends the fields of its type, and Close and the line
 * end finish the line. JsonLine takes the same path into a fresh string and drops the line end.
 * Text is only added at the end of the string, so the order of the calls is the order of the
 * fields a reader sees.
 */
#include "kbdsim/render/json_trace.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "kbdsim/text/json_string.h"

namespace kbdsim {
namespace {

// Appends the object to the caller's string, each field in place: a long
// scenario writes millions of these lines, into one buffer that is reused.
class JsonObject {
public:
    // Writes the first two fields itself, so that Name can put a comma before each later one
    // without asking whether it is the first. The kind goes in unescaped and so must hold no
    // quote, backslash or control character.
    JsonObject(std::string& text, std::uint64_t t, const char* kind) : text_(text)
    {
        text_ += R"({"t": )";
        Number(t);
        text_ += R"(, "kind": ")";
        text_ += kind;
        text_ += '"';
    }

    JsonObject& Unsigned(std::string_view name, std::uint32_t value)
    {
        Name(name);
        Number(value);
        return *this;
    }
    JsonObject& Signed(std::string_view name, std::int32_t value)
    {
        Name(name);
        Number(value);
        return *this;
    }
    // A value that is absent still gets its field, as null, which keeps it apart from a written 0.
    JsonObject& Unsigned(std::string_view name, const std::optional<std::uint32_t>& value)
    {
        Name(name);
        if (value)
            Number(*value);
        else
            text_ += "null";
        return *this;
    }
    JsonObject& Bool(std::string_view name, bool value)
    {
        Name(name);
        text_ += value ? "true" : "false";
        return *this;
    }
    JsonObject& String(std::string_view name, std::string_view value)
    {
        Name(name);
        AppendJsonString(text_, value);
        return *this;
    }
    // The elements keep their own type down to std::to_chars, which writes a byte as a number: the
    // bytes 0xC1 and 0x05 give [193, 5]. An empty vector gives [].
    template <typename Number>
    JsonObject& List(std::string_view name, const std::vector<Number>& values)
    {
        Name(name);
        text_ += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                text_ += ", ";
            // The template parameter hides the member function of the same name, so the call has
            // to go through this.
            this->Number(values[i]);
        }
        text_ += ']';
        return *this;
    }

    // To be called once, after the last field; no destructor closes the object.
    void Close() { text_ += '}'; }

private:
    // The name is appended as it stands, without escaping. The 3s are the lengths of the two raw
    // literals, so they have to change with them.
    void Name(std::string_view name)
    {
        text_.append(R"(, ")", 3);
        text_.append(name);
        text_.append(R"(": )", 3);
    }
    template <typename Value>
    void Number(Value value)
    {
        char digits[24];
        auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
        (void)error;  // 24 characters hold every 64-bit number
        // std::to_chars writes no terminating null; the end pointer alone tells where the digits
        // stop.
        text_.append(digits, end);
    }

    // The caller's string, which has to outlive this object.
    std::string& text_;
};

// Every number is unsigned except the words of KeybdDriverGetInfo and the
// value of an escape.
void AddFields(JsonObject& json, const host::TraceBody& body)
{
    // No lambda here takes just any type, so a new alternative of the trace body stops the build
    // until its fields are chosen.
    std::visit(
        host::Overloaded{
            [&](const host::KeyLine& k) {
                json.Unsigned("vk", k.vk).Unsigned("scan", k.scan).Unsigned("flags", k.flags);
            },
            [&](const host::CharLine& c) {
                json.Unsigned("vk", c.vk)
                    .Unsigned("event", c.event)
                    .Unsigned("result", c.result)
                    .Unsigned("error", c.error)
                    .Unsigned("count", c.count)
                    .Unsigned("char", c.character)
                    .Unsigned("shift", c.shift);
            },
            [&](const host::CallLine& c) {
                json.String("fn", c.fn).Unsigned("result", c.result).Unsigned("error", c.error);
                // A call without words gets no such field at all, unlike the optional numbers,
                // which turn into null.
                if (c.words)
                    json.List("words", *c.words);
            },
            [&](const host::ThreadLine& l) {
                // The cast wraps a negative priority: -1 would be written as 4294967295.
                json.Unsigned("priority", static_cast<std::uint32_t>(l.priority)).Bool("ok", l.ok);
            },
            [&](const host::AckLine&) {},
            [&](const host::PulseLine&) {},
            [&](const host::SpiLine& s) {
                json.List("in", s.in).List("out", s.out).Bool("ok", s.ok);
            },
            [&](const host::FrameLine& f) {
                json.List("sent", f.sent).List("received", f.received);
            },
            [&](const host::RegisterLine& r) {
                json.Unsigned("addr", r.addr).Unsigned("value", r.value);
            },
            [&](const host::ModeLine& m) { json.Unsigned("id", m.id).Bool("on", m.on); },
            [&](const host::EscapeLine& e) {
                // The value keeps its sign, but the result is written unsigned, so a failing
                // result of -1 reads 4294967295 here and -1 in the readable trace.
                json.Unsigned("code", e.code)
                    .Unsigned("in", e.in)
                    .Signed("value", e.value)
                    .Unsigned("result", static_cast<std::uint32_t>(e.result));
            },
            [&](const host::MessageLine& m) {
                json.Unsigned("hwnd", m.hwnd)
                    .String("name", m.name)
                    .Unsigned("msg", m.msg)
                    .Bool("delivered", m.delivered);
            },
            [&](const host::StallLine& l) { json.Unsigned("reads", l.reads); },
            [&](const host::DebugLine& d) { json.String("text", d.text); },
        },
        body);
}

}  // namespace

void AppendJsonLine(std::string& text, const host::TraceRecord& record)
{
    JsonObject json(text, record.t, host::TraceKindName(record.body));
    AddFields(json, record.body);
    json.Close();
    text += '\n';
}

std::string JsonLine(const host::TraceRecord& record)
{
    std::string text;
    AppendJsonLine(text, record);
    // AppendJsonLine has just added the line end, so the string is not empty and its last
    // character is that line end.
    text.pop_back();
    return text;
}

}  // namespace kbdsim
