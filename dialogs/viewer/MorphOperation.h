#pragma once
// The morphological operations the viewer offers, done over its own pixels
// (ImageOperations.h) or by ImageMagick (MagickBridge.h).

namespace quiba::app::ops {

enum class TMorphOperation { Erode, Dilate, Open, Close };

}  // namespace quiba::app::ops
