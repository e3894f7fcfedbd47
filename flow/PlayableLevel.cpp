#include "flow/PlayableLevel.h"

#include <algorithm>

#include "engine/Resources.h"
#include "flow/LoadLevel.h"

namespace levelindex {

namespace {
bool HasTemplate(int index) { return eng::Resources::Exists(LoadLevel::TemplatePathFor(index)); }
}  // namespace

int Playable(int stored, std::string* warning) {
    if (warning) warning->clear();
    int index = std::clamp(stored, kFirstIndex, kLastIndex);
    if (!HasTemplate(index)) {
        // The nearest index with a template, the lower one first on a tie: the player
        // replays a level rather than skip one.
        for (int d = 1; d <= kLastIndex - kFirstIndex; ++d) {
            if (index - d >= kFirstIndex && HasTemplate(index - d)) {
                index -= d;
                break;
            }
            if (index + d <= kLastIndex && HasTemplate(index + d)) {
                index += d;
                break;
            }
        }
    }
    if (index != stored && warning)
        *warning = "LoadLevel: the saved level index " + std::to_string(stored) + " has no level; playing index " +
                   std::to_string(index) + " (" + LoadLevel::TemplatePathFor(index) + ") instead";
    return index;
}

}  // namespace levelindex
