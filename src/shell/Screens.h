#pragma once

// Creation of the feature screens: each fills its slot in the window's
// screen array and registers its routes through the host.

#include <array>

#include "app/Child.h"

class FChildBaseForm;

namespace ZOZ {

class ScreenHost;

void CreateFeatureScreens(ScreenHost& host, std::array<FChildBaseForm*, kChildCount>& children);

}  // namespace ZOZ
