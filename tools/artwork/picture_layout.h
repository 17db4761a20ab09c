// Where the parts of the intro's picture lie, top to bottom (320 x 200).
#pragma once

namespace retrace::artwork {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;

// The scroller runs through rows 152 to 180; the whole of rows 149 to 182 stays colour 0
// so the text runs over black.
inline constexpr int kBlackBandTop = 149;
inline constexpr int kBlackBandBottom = 182;

// The sky fills everything above the water; the ground and buildings stand on it.
inline constexpr int kHorizon = 142;
inline constexpr int kStreetRow = 144;  // the buildings' feet
inline constexpr int kWaterTop = 145;
inline constexpr int kWaterBottom = kBlackBandTop - 1;

// The reflective floor below the band, drawn in depth toward a vanishing point hidden
// behind the band.
inline constexpr int kFloorTop = kBlackBandBottom + 1;
inline constexpr int kVanishingRow = 150;

// The title's letters, with their depth below and to the right.
inline constexpr int kTitleTop = 26;

// The setting sun behind the city.
inline constexpr int kSunCentreX = 160;
inline constexpr int kSunCentreY = 120;
inline constexpr int kSunRadius = 32;

}  // namespace retrace::artwork
