#pragma once
// Constants of the eight-point forward DCT of Arai, Agui and Nakajima
// (AanTransform-inl.h). After a pass over the rows and a pass over the
// columns, the coefficient of T.81 A.3.3 is F(u,v) = out(u,v) / (8 s(u) s(v))
// with s(0) = 1 and s(k) = √2 cos(kπ/16). out[0] and out[4] are sums and
// differences of the inputs only, so they are exact for integer inputs.

namespace jpegk {

constexpr float kAan0707 = 0.707106781f;
constexpr float kAan0382 = 0.382683433f;
constexpr float kAan0541 = 0.541196100f;
constexpr float kAan1306 = 1.306562965f;

// What the level shift of 128 takes off out(0,0) of unshifted samples.
constexpr float kDcLevelShift = 8192.0f;

// s(k) = √2 cos(kπ/16), correctly rounded doubles; s(0) and s(4) are 1.
constexpr double kAanScale[8] = {
    1.0, 1.3870398453221475, 1.3065629648763766, 1.1758756024193588,
    1.0, 0.7856949583871023, 0.5411961001461971, 0.2758993792829431,
};

}  // namespace jpegk
