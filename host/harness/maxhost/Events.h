#pragma once

#include "ext_mess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace maxhost {

enum class ThreadRole { Other, Main, Scheduler, Audio };

const char* threadRoleName(ThreadRole role);

// One message an object sent out of one of its outlets.
struct OutletEvent {
    std::uint64_t objectId = 0;
    int outlet = 0;               // 0 is the leftmost of the object's outlets
    t_symbol* selector = nullptr; // "bang", "int", "float", "list" or the message's own
    std::vector<t_atom> atoms;
    std::vector<unsigned char> packet; // the bytes of a "FullPacket", copied when it was sent
    ThreadRole thread = ThreadRole::Other;
    double time = 0;              // audio time in milliseconds

    // The message as a message box would show it; a "FullPacket" shows its
    // decoded OSC content so that the text does not depend on memory addresses.
    std::string text() const;
};

struct ConsoleLine {
    enum class Kind { Post, Warning, Error, Bug };
    Kind kind = Kind::Post;
    std::string className; // the object that posted, empty for the host's own lines
    std::string text;
    ThreadRole thread = ThreadRole::Other;

    // "class: text", "class: warning: text", "class: error: text", "class: bug: text".
    std::string line() const;
};

// A file dialog the host was asked to show, and what the script answered.
struct DialogRecord {
    enum class Kind { Open, SaveAs };
    Kind kind = Kind::Open;
    std::vector<t_fourcc> types;
    std::string suggestedName; // save dialogs only
    std::string answer;        // empty when cancelled
};

} // namespace maxhost
