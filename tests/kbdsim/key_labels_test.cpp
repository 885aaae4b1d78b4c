// Keys by their labels, on a small made-up layout: which word names which
// key, and the words that name none because they read otherwise or two
// keys share them.

#include "kbdsim/layout/key_labels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/virtual_keys.h"

namespace {

using kbdsim::KeyLookup;
using kbdsim::LayoutProbe;

// A key that delivers `vk` and gives `base` alone (0: nothing).
void PutKey(LayoutProbe& probe, std::uint8_t key, std::uint32_t vk, std::uint32_t base,
            bool dead = false)
{
    kbdsim::ProbedKey& k = probe.keys[key];
    k.delivers = true;
    k.vk = vk;
    if (base != 0)
        k.base = kbdsim::Legend{base, dead};
}

// The fixture: ö and a dead acute of their own; two keys that both give §
// and both deliver VK_OEM_5; a key giving 'q' where q is not; a digit, a #
// and a blank; and letters where the fixed names put them.
LayoutProbe Fixture()
{
    LayoutProbe probe;
    PutKey(probe, 58, VK_OEM_3, U'ö');
    PutKey(probe, 28, VK_OEM_4, U'´', true);
    PutKey(probe, 29, VK_OEM_5, U'§');
    PutKey(probe, 30, VK_OEM_5, U'§');
    PutKey(probe, 35, 'E', U'e');
    PutKey(probe, 60, VK_OEM_2, U'q');  // q is key 33 by its fixed name
    PutKey(probe, 17, '1', U'1');
    PutKey(probe, 31, VK_OEM_7, U'#');
    PutKey(probe, 116, VK_SPACE, U' ');
    PutKey(probe, 83, VK_LSHIFT, 0);
    return probe;
}

TEST(KeyLabels, AWordNamesTheKeyThatGivesItAloneOrDeliversItsVirtualKey)
{
    struct Case {
        const char* word;
        std::optional<std::uint8_t> key;
        const char* error;  // a part of the message; empty: none
    };
    const Case cases[] = {
        {"ö", 58, ""},
        {"Ö", 58, ""},  // any case
        {"´", 28, ""},  // a dead key by its accent
        {"VK_OEM_3", 58, ""},
        {"vk_lshift", 83, ""},  // any case, and a key without characters
        {"§", std::nullopt, "'§' is the label of 2 keys of test, key 29 and key 30"},
        {"VK_OEM_5", std::nullopt, "2 keys of test deliver, key 29 and key 30"},
        {"VK_F1", std::nullopt, "no key of test delivers"},
        {"€", std::nullopt, ""},   // no key gives it: the caller's message
        {"öö", std::nullopt, ""},  // no label is two characters
        {"blah", std::nullopt, ""},
    };
    LayoutProbe probe = Fixture();
    for (const Case& c : cases) {
        KeyLookup::Found found = kbdsim::KeyOnLayout(probe, c.word, "test");
        EXPECT_EQ(found.key, c.key) << c.word;
        if (*c.error == '\0')
            EXPECT_EQ(found.error, "") << c.word;
        else
            EXPECT_NE(found.error.find(c.error), std::string::npos)
                << c.word << ": " << found.error;
    }
}

TEST(KeyLabels, KeysAreShownByTheLabelAScenarioCanWriteElseTheirName)
{
    struct Case {
        std::uint8_t key;
        const char* label;  // WritableLabel
        const char* text;   // KeyText
    };
    const Case cases[] = {
        {58, "Ö", "Ö (key 58)"},  // a letter as its capital
        {28, "´", "´ (key 28)"},
        {35, "E", "E (key 35)"},       // the label and the fixed name agree
        {29, "", "key 29"},            // shared with key 30
        {60, "", "key 60"},            // q names key 33
        {17, "", "digit1 (key 17)"},   // 1 is a key number
        {31, "", "key 31"},            // # starts a comment
        {116, "", "space (key 116)"},  // a blank is no label
        {83, "", "lshift (key 83)"},   // no character
        {2, "", "chord1 (key 2)"},     // delivers nothing here
    };
    LayoutProbe probe = Fixture();
    for (const Case& c : cases) {
        EXPECT_EQ(kbdsim::WritableLabel(probe, c.key), c.label) << int(c.key);
        EXPECT_EQ(kbdsim::KeyText(probe, c.key), c.text) << int(c.key);
    }
    EXPECT_EQ(kbdsim::KeyCap(probe, 29), "§") << "the keycap shows it all the same";
}

}  // namespace
