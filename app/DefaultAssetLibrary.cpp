#include "app/DefaultAssetLibrary.hpp"

DefaultAssetLibrary::DefaultAssetLibrary() = default;
