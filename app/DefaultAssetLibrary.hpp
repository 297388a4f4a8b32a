#pragma once
// The program's asset library, registered under "default".
#include "platform/AssetLibrary.hpp"

class DefaultAssetLibrary : public platform::AssetLibrary {
public:
    DefaultAssetLibrary();
};
