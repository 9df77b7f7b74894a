#pragma once

// The product logo: a round badge with a voice waveform, as SVG (view box 0 0 100 100). The bar
// turns it into a drawable once, when it is built.
namespace ProductLogo
{
inline constexpr char svg[] = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">
  <defs>
    <linearGradient id="badge" x1="0" y1="0" x2="0" y2="100" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#2f4260"/>
      <stop offset="1" stop-color="#27374D"/>
    </linearGradient>
    <linearGradient id="wave" x1="18" y1="0" x2="82" y2="0" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#9DB2BF"/>
      <stop offset="0.5" stop-color="#F2F6F9"/>
      <stop offset="1" stop-color="#9DB2BF"/>
    </linearGradient>
  </defs>
  <circle cx="50" cy="50" r="48" fill="url(#badge)"/>
  <circle cx="50" cy="50" r="43.5" fill="none" stroke="#526D82" stroke-width="2"/>
  <g stroke="url(#wave)" stroke-width="5" stroke-linecap="round" fill="none">
    <path d="M22 45 L22 55"/>
    <path d="M29 38 L29 62"/>
    <path d="M36 30 L36 70"/>
    <path d="M43 22 L43 78"/>
    <path d="M50 32 L50 68"/>
    <path d="M57 25 L57 75"/>
    <path d="M64 34 L64 66"/>
    <path d="M71 41 L71 59"/>
    <path d="M78 46 L78 54"/>
  </g>
</svg>
)svg";
} // namespace ProductLogo
