#include "kbdsim/render/readable_trace.h"

#include <variant>

#include "host/windowing.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

std::string ReadableTrace::Add(const host::TraceRecord& record)
{
    const host::TraceBody& body = record.body;
    if (const auto* character = std::get_if<host::CharLine>(&body); character && heldKey_) {
        host::KeyLine key = std::get<host::KeyLine>(heldKey_->body);
        if (key.vk == character->vk) {
            std::uint64_t t = heldKey_->t;
            heldKey_.reset();
            return KeyEvent(t, key, character);
        }
    }
    std::string text = Flush();
    if (const auto* key = std::get_if<host::KeyLine>(&body);
        key && key->vk != host::kStartUpVirtualKey) {
        heldKey_ = record;
        return text;
    }
    return text + Other(record);
}

std::string ReadableTrace::Flush()
{
    if (!heldKey_)
        return "";
    host::KeyLine key = std::get<host::KeyLine>(heldKey_->body);
    std::uint64_t t = heldKey_->t;
    heldKey_.reset();
    return KeyEvent(t, key, nullptr);
}

std::string ReadableTrace::CommandLine(std::string_view text)
{
    return Flush() + words_.Paint(kDim, "── " + std::string(text)) + "\n";
}

std::string ReadableTrace::CommentLine(std::string_view text)
{
    return Flush() + words_.Paint(kDim, std::string(text)) + "\n";
}

std::string ReadableTrace::TypedText(const std::vector<std::uint32_t>& characters)
{
    return Flush() + words_.Paint(kBold, "typed: " + QuotedText(characters)) + "\n";
}

}  // namespace kbdsim
