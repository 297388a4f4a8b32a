#pragma once
// Fallback document class: the game's Main, seeing the root container's stage from construction on.
// Start-up only builds it when Main has no static main.
#include "game/Main.hpp"

class DocumentClass : public Main {
    QUORVEL_CLASS("DocumentClass")
public:
    explicit DocumentClass(ConstructionKey key) : Main(key) {}
    platform::Stage* get_stage() const override;
};
