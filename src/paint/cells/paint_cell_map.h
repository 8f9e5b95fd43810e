#pragma once
// CPaintCellMap: a layer's paint as a grid of paint cells kept in 128 x 128 tiles that exist only
// where paint was stored, so an empty layer of any size costs one table of tile pointers. Cells are
// walked through CPaintCellNav (paint_cell_nav.h); the whole-map operations are in cell_ops.h, the
// plane storage in cell_planes.cpp.

#include <cstdint>
#include <utility>

#include "foundation/array.h"
#include "foundation/base_object.h"
#include "foundation/geometry.h"
#include "foundation/result.h"
#include "imaging/image_base.h"
#include "imaging/image_nav.h"
#include "paint/cells/paint_cell.h"

class CImNav8;
class CPaintCellNav;
class CPlaneBuffer;
struct CCodedPlane;
class CRegion;
class gCStream;

// How a layer's cells follow a canvas resize: mode 0 keeps the cells at their size shifted by the
// offset, any other mode rescales them (linear weights when interpolation is 1, else smooth).
struct CResizeRecord {
  int32_t width = 0;
  int32_t height = 0;
  int32_t mode = 0;
  int32_t offset_x = 0;
  int32_t offset_y = 0;
  int32_t interpolation = 1;
};

// Scoped lock of a whole image: unlocks it at the end when the lock was taken.
class CImLocker {
 public:
  CImLocker() = default;
  explicit CImLocker(CImageBase* image, uint8_t** first) : image_(image) {
    locked_ = image && image->LockAll(first) == kResultSuccess ? 1 : 0;
  }
  CImLocker(const CImLocker&) = delete;
  CImLocker& operator=(const CImLocker&) = delete;
  ~CImLocker() {
    if (locked_) image_->UnlockAll();
  }
  bool IsLocked() const { return locked_ != 0; }

 private:
  int32_t locked_ = 0;
  CImageBase* image_ = nullptr;
};

class CPaintCellMap : public gCBaseObject {
 public:
  // 128 x 128 cells at 80 bits per pixel in plain heap memory, zeroed (empty) when made.
  class CPaintCellTile : public CImageBase {
   public:
    CPaintCellTile();
    ~CPaintCellTile() override = default;
    // The cells, or null when the pixel block failed to allocate (the tile then counts as missing).
    CPaintCell* GetCells() { return reinterpret_cast<CPaintCell*>(pixels()); }
    // Blends this tile's cells into `destination` under an 8-bit mask (at most 128 x 128 of it):
    // 0 keeps the destination, 255 copies the source cell, values between move the colour,
    // thickness and attributes towards the source; wetness stays. 0 (nothing done without a locked
    // mask), kResultOutOfMemory when either tile cannot be locked.
    gResult BlendMasked(CPaintCellTile* destination, CImNav8* mask);
  };

  // A navigator over one whole tile.
  class CPaintCellTileNav : public CImNavBase {
   public:
    explicit CPaintCellTileNav(CPaintCellTile* tile) : CImNavBase(tile, nullptr) {}
    ~CPaintCellTileNav() override = default;
  };

  CPaintCellMap() = default;
  CPaintCellMap(const CPaintCellMap&) = delete;
  CPaintCellMap& operator=(const CPaintCellMap&) = delete;
  ~CPaintCellMap() override;

  // The same size on a sized map keeps everything; any other size discards all paint. 0;
  // kResultBadParameter for a negative side or one above 32000; kResultOutOfMemory when the table
  // cannot be had (map left unsized, empty).
  gResult SetSize(int32_t width, int32_t height);
  // Deletes every tile; the table keeps its size.
  void FreeAllTiles();
  // Adds every existing tile's 128 x 128 square to the region; answers the table count.
  int32_t AddTilesToRegion(CRegion* region);
  // The tile at a table index, made (empty) when missing unless `no_create`; null when absent,
  // outside the table or out of memory.
  CPaintCellTile* GetTile(int64_t index, int32_t no_create);
  // Copies a tile's cells into the tile at `index` of this map (made when missing). 0,
  // kResultBadParameter for an index outside the table; a null or unallocated tile on either side
  // does nothing.
  gResult CopyIntoTile(int64_t index, CPaintCellMap* map, CPaintCellTile* source);

  // Whole-map operations (cell_ops.cpp). Resize: kResultBadParameter for a negative side; the same
  // size does nothing; kResultOutOfMemory with the map unchanged.
  gResult Resize(const CResizeRecord& record);
  // Deletes the tiles whose cells are all empty.
  void Compact();
  // Becomes a copy of `source`: its size and its tiles that hold paint. kResultOutOfMemory.
  gResult CloneFrom(CPaintCellMap* source);

  // Plane storage (cell_planes.cpp). Plane types: 0 colour, 1 thickness, 2 wetness, 3 attr1,
  // 4 attr2. The estimate is the plane's whole byte count (16-byte header included) and whether
  // it is coded; WritePlane writes exactly that many bytes for the same choice.
  int64_t EstimatePlaneSize(int32_t plane_type, int32_t* coded);
  gResult WritePlane(gCStream* stream, int32_t plane_type, int32_t raw);
  // The estimate and the coding in one pass: the plane's size and choice as EstimatePlaneSize
  // gives them, the coded rows kept in `plane` when they win and fit in memory. WriteCodedPlane
  // then writes the same bytes as WritePlane for that choice, and gives the rows back.
  void CodePlane(int32_t plane_type, CCodedPlane* plane);
  // CodePlane for all five planes (`planes[0..4]`) in one walk of the cells.
  void CodePlanes(CCodedPlane* planes);
  gResult WriteCodedPlane(gCStream* stream, int32_t plane_type, CCodedPlane* plane);
  // Reads one plane of the expected type from at most `length` bytes (negative: the rest of the
  // stream). The plane's size must be 8..32000 a side and equal the map's when it is sized. 0 with
  // the stream at the plane's end; kResultReadWrite for a bad header, a run that overruns its row,
  // a row larger than the buffer or data ending before the last row; kResultOutOfMemory when the
  // buffer cannot be had; the stream's own error otherwise.
  gResult ReadPlane(gCStream* stream, int32_t expected_type, int64_t length = -1);
  // The five planes in one walk of the cells: plane p from starts[p] (its header) to starts[p] +
  // lengths[p]. Only on a map without tiles, which then holds what five ReadPlane calls leave.
  // Anything but 0 (tiles already there, a plane ReadPlane would refuse, no memory) may leave
  // tiles made: the caller frees them and reads plane by plane, which gives the exact error.
  gResult ReadPlanes(gCStream* stream, const int64_t* starts, const int64_t* lengths);

  // Row workers of the plane storage: code (or copy raw) `rows` rows from `first_row` into the
  // buffer; store raw rows from the stream; decode coded rows from the buffer, resuming at row
  // boundaries (`row` advances; `consumed` is the buffer position of the first unfinished row).
  virtual gResult EncodeRows(CPlaneBuffer* buffer, CPaintCellNav* nav, int32_t plane_type, int32_t width,
                             int32_t first_row, int32_t rows, int32_t raw);
  virtual gResult DecodeRawRows(gCStream* stream, CPlaneBuffer* buffer, CPaintCellNav* nav, int32_t plane_type,
                                int32_t width, int32_t first_row, int32_t rows);
  virtual gResult DecodeRunRows(CPlaneBuffer* buffer, CPaintCellNav* nav, int32_t plane_type, int32_t* row,
                                int64_t* consumed);

  int32_t IsSized() const { return sized_; }
  const CRect& GetBounds() const { return bounds_; }
  int32_t GetWidth() const { return bounds_.right; }
  int32_t GetHeight() const { return bounds_.bottom; }
  int32_t GetTilesAcross() const { return across_; }
  int32_t GetTilesDown() const { return down_; }
  int32_t GetTileCount() const { return tiles_.GetCount(); }
  // The table entry, null for a tile never painted; unchecked index.
  CPaintCellTile* TileAt(int64_t index) const { return tiles_.GetData()[index]; }
  // The number of tiles that exist.
  int32_t CountTiles() const;
  // Takes over another map's table and size; our own tiles go, the other map is left empty.
  void TakeTilesFrom(CPaintCellMap& other);

 private:
  void DeleteTiles();

  // The tile table; Swap hands a whole table over without allocating.
  class CTileTable : public CMemBlockT<CPaintCellTile*> {
   public:
    void Swap(CTileTable& other) {
      std::swap(count_, other.count_);
      std::swap(data_, other.data_);
    }
  };

  CTileTable tiles_;
  int32_t sized_ = 0;
  CRect bounds_;
  int32_t across_ = 0;
  int32_t down_ = 0;
};

using CPaintCellTile = CPaintCellMap::CPaintCellTile;

constexpr int32_t kMaxCellMapSide = 32000;
