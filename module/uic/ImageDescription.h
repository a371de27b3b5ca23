#pragma once
// The description of an image that a writer gives its encoder front end.

#include <vector>

namespace UIC {

// Colour codes of the encoder interface.
enum ImageColour {
  ColourUnknown = 0,
  ColourGrey = 1,
  ColourGreyAlpha = 2,
  ColourRGB = 3,
  ColourBGR = 4,
  ColourRGBA = 5,
  ColourBGRA = 6
};

// Sample types of a channel.
enum SampleType { SampleU8 = 0, SampleS8 = 1, SampleU16 = 2, SampleS16 = 3 };

enum DataOrder { OrderPlane = 0, OrderPixel = 1 };

struct ImageRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct ChannelFormat {
  int sampleType = SampleU8;
  int minValue = 0;
  int maxValue = 255;
  int precision = 7;  // bits minus one
  int sampling = 0;   // sampling index: 0 full resolution
};

struct ImageDescription {
  ImageRect rect;
  int channels = 0;
  int colour = ColourUnknown;
  std::vector<ChannelFormat> channelFormat;  // one per channel
  int sampling = 0;
  int order = OrderPixel;
  int pixelSize = 0;  // bytes per pixel
  int lineStep = 0;   // bytes from one row to the next
  const void* data = nullptr;
};

}  // namespace UIC
