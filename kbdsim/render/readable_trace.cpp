/*
 * Turns records into readable lines while holding back at most one key line, so that the character
 * request after it can join it. Add first updates the interrupt state, then keeps the record,
 * joins it to the held key, or flushes that key and passes the record to Other. Command, comment
 * and closing lines flush first as well, which keeps the output in order. A key line at the very
 * end comes out only through one of these calls.
 */
#include "kbdsim/render/readable_trace.h"

#include <variant>

#include "host/handheld.h"
#include "host/windowing.h"
#include "kbdsim/text/visible.h"

namespace kbdsim {

void ReadableTrace::FollowInterrupts(const host::TraceBody& body)
{
    using host::handheld::kReadKeyCodes;
    // Once set, serving_ stays set through further exchanges until an acknowledgement. A direct
    // exchange sets it only if its second received byte, the count of waiting codes, is not 0.
    if (const auto* spi = std::get_if<host::SpiLine>(&body))
        serving_ = serving_ || (!spi->in.empty() && spi->in[0] == kReadKeyCodes);
    else if (const auto* frame = std::get_if<host::FrameLine>(&body))
        serving_ = serving_ || (!frame->sent.empty() && frame->sent[0] == kReadKeyCodes &&
                                frame->received.size() >= 2 && frame->received[1] != 0);
    else if (std::holds_alternative<host::AckLine>(body))
        serving_ = false;
}

std::string ReadableTrace::Add(const host::TraceRecord& record)
{
    const host::TraceBody& body = record.body;
    FollowInterrupts(body);
    // A debug DLL's lines of the calls its character request makes come
    // before the request's own line: they follow the key's line instead.
    if (std::holds_alternative<host::DebugLine>(body) && heldKey_) {
        heldDebug_.push_back(record);
        return "";
    }
    if (const auto* character = std::get_if<host::CharLine>(&body); character && heldKey_) {
        // Copied, because the reset below destroys the held record.
        host::KeyLine key = std::get<host::KeyLine>(heldKey_->body);
        // A request for another virtual key does not belong to the held one: the key then goes out
        // alone and the request gets a line of its own.
        if (key.vk == character->vk) {
            std::uint64_t t = heldKey_->t;
            heldKey_.reset();
            return KeyEvent(t, key, character, heldAutoRepeat_) + HeldDebugLines();
        }
    }
    std::string text = Flush();
    if (const auto* key = std::get_if<host::KeyLine>(&body);
        key && key->vk != host::kStartUpVirtualKey) {
        heldKey_ = record;
        // Decided now, because an acknowledgement that ends the wait clears serving_ before the
        // held key is flushed.
        heldAutoRepeat_ = !serving_;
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
    return KeyEvent(t, key, nullptr, heldAutoRepeat_) + HeldDebugLines();
}

std::string ReadableTrace::HeldDebugLines()
{
    std::string text;
    for (const host::TraceRecord& line : heldDebug_)
        text += Other(line);
    heldDebug_.clear();
    return text;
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
