// The prober in another instance of the same WebAssembly module, which has
// no fork. The JavaScript that made this instance made that one beside it,
// for the same layout, and hands each question over to it (its
// kbdsim_probe_answer, page_interface.cpp), then the answer back: two calls,
// one for the answer's size and one to copy it into this instance's memory.

#include <emscripten/emscripten.h>

#include <memory>
#include <string>

#include "kbdsim/layout/prober_link.h"

// The answer's size in bytes, or -1 when there is no prober or it failed.
EM_JS(int, AskProberInstance, (int question),
      { return Module["kbdsimAskProber"] ? Module["kbdsimAskProber"](question) : -1; });
// Copies the answer just given to `into`, which has room for its size.
EM_JS(void, TakeProberAnswer, (char* into), { Module["kbdsimTakeProberAnswer"](into); });

namespace kbdsim {
namespace {

class InstanceProber final : public ProberLink {
public:
    std::string Ask(char question) override
    {
        int size = AskProberInstance(question);
        if (size <= 0)
            return "";
        std::string text(static_cast<std::size_t>(size), '\0');
        TakeProberAnswer(text.data());
        return text;
    }
};

}  // namespace

std::unique_ptr<ProberLink> StartProber(const DriverLibrary&, std::string&)
{
    return std::make_unique<InstanceProber>();
}

}  // namespace kbdsim
