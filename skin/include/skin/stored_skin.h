#pragma once
// Our own skin, packed at build time into the resources of skin_resources.

namespace skin
{

inline constexpr char kStoredSkinResource[] = ":/skin/steel-grey.skin";

} // namespace skin
