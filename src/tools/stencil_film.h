#pragma once
// The film a picture stencil lays over the paper: dark, opaque pixels cover; light or clear ones
// leave the paper free.

#include <memory>

class CImage;
class CImage8;

// One byte a pixel, the picture's size; null when it cannot be made.
std::unique_ptr<CImage8> StencilFilmOf(CImage* picture);
