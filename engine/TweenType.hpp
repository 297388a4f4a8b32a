#pragma once
// What a tween does when it reaches its duration.
#include <string>

namespace com::quorvel {

enum class TweenType {
    Persist,  // stops, stays in its tweener, inactive, at full progress
    Looping,  // restarts from 0 at once
    OneShot,  // stops and removes itself from its tweener
};

// "TweenType." followed by the value's name.
inline std::string toString(TweenType type) {
    switch (type) {
        case TweenType::Persist:
            return "TweenType.Persist";
        case TweenType::Looping:
            return "TweenType.Looping";
        case TweenType::OneShot:
            return "TweenType.OneShot";
    }
    return "TweenType.?";
}

}  // namespace com::quorvel
