#pragma once
// Dotted class names used as keys (collision dispatch, class counts, recycle chains, the console).
// A class declares its name once with QUORVEL_CLASS in its body (QUORVEL_CLASS_ROOT in the first
// class of a hierarchy that has names); every declared name is registered so a test can check that
// no two classes share one.
#include <string>
#include <type_traits>
#include <vector>

namespace com::quorvel {

class ClassRegistry {
public:
    // Records a declared name; returns true so it can initialise a static.
    static bool add(const char* dottedName);
    static const std::vector<std::string>& names();
};

// Whether T declares its own name: a class without QUORVEL_CLASS inherits its base's className and
// CLASS_NAME, and is then taken for its base wherever names are keys.
template <class T>
inline constexpr bool declaresClassName = std::is_same_v<decltype(&T::className), const char* (T::*)() const>;

}  // namespace com::quorvel

#define QUORVEL_CLASS_BODY_(dotted, virtuality, overriding)                                     \
public:                                                                                         \
    static constexpr const char* CLASS_NAME = dotted;                                           \
    virtuality const char* className() const overriding { return CLASS_NAME; }                  \
                                                                                                \
private:                                                                                        \
    static inline const bool _classNameRegistered = ::com::quorvel::ClassRegistry::add(dotted); \
                                                                                                \
public:

// In the first named class of a hierarchy: declares the virtual className().
#define QUORVEL_CLASS_ROOT(dotted) QUORVEL_CLASS_BODY_(dotted, virtual, )
// In every class below it.
#define QUORVEL_CLASS(dotted) QUORVEL_CLASS_BODY_(dotted, , override)
