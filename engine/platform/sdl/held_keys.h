#pragma once

// The keys the game sees, each held as long as any of its holders holds it: when the input
// map binds the Up arrow, W, a gamepad's stick and its D-pad all to Up, letting go of one
// leaves Up held while another still holds it. A key's first holder makes its press event,
// its last holder's release makes its release event.

#include "engine/platform/input_event.h"

#include <optional>
#include <vector>

namespace vorlix {

// Who holds a key: the keyboard or one pad (by its device number), and which of its
// controls.
struct KeyHolder {
    static constexpr int keyboard = -1;

    int device = keyboard;
    int control = 0;

    bool operator==(KeyHolder const&) const = default;
};

class HeldKeys {
public:
    // A holder holding a key already makes nothing.
    void hold(Key key, KeyHolder holder, std::vector<Event>& out);
    // The release goes out when nobody holds the key any more, even if this holder did
    // not hold it (as a platform sends a release it never saw pressed).
    void let_go(Key key, KeyHolder holder, std::vector<Event>& out);
    // Everything the device holds is let go, as when a pad is unplugged.
    void let_go_device(int device, std::vector<Event>& out);
    bool is_held(Key key) const;
    // A control let go: the key `holder` holds is let go (a control holds one at a time,
    // whatever the input map binds it to since), or when it holds none, `bound` (a release
    // the platform never saw pressed). False when there is neither.
    bool release(KeyHolder holder, std::optional<Key> bound, std::vector<Event>& out);

private:
    struct Hold {
        Key key;
        KeyHolder holder;
    };
    std::vector<Hold> m_holds;
};

} // namespace vorlix
