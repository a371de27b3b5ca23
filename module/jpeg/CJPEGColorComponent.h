#pragma once
// One component of the JPEG image: its sampling, its tables and its strip buffers.

#include <cstdint>

#include "jpeg/CMemoryBuffer.h"

class CJPEGColorComponent {
 public:
  CJPEGColorComponent() = default;
  CJPEGColorComponent(const CJPEGColorComponent&) = delete;
  CJPEGColorComponent& operator=(const CJPEGColorComponent&) = delete;
  virtual ~CJPEGColorComponent();

  int32_t id = 0;
  int32_t index = 0;
  int32_t hSampling = 0;  // sampling factors H and V of SOF0
  int32_t vSampling = 0;
  int32_t hFactor = 0;  // full-resolution pixels, across and down, one sample covers
  int32_t vFactor = 0;
  int32_t blocksInMcu = 0;
  int32_t quantSelector = 0;
  int32_t dcSelector = 0;
  int32_t acSelector = 0;
  int32_t ccRows = 0;  // full-resolution strip buffer
  int32_t ccStep = 0;
  int32_t ccSize = 0;
  int32_t ssRows = 0;  // downsampled strip buffer
  int32_t ssStep = 0;
  int32_t ssSize = 0;
  int16_t lastDc = 0;  // DC predictor of the scan
  CMemoryBuffer ccBuffer;
  CMemoryBuffer ssBuffer;
};
