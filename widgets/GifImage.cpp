/*
 * Reads and writes GIF images as a list of frames that share one reference-counted header holding
 * the global colour table, aspect ratio and comment. ReadFromMemory parses the stream header and
 * collects extension blocks, then hands each image descriptor to ReadImage. ReadImage keeps the
 * frame's compressed data as stored and takes delay, transparency and disposal from graphic
 * control extensions; decoding to a bitmap is left to the frame. WriteTo encodes frames that lack
 * data, then writes header, per-frame extensions, descriptors and stored data in order. The
 * stream, property and clipboard loaders all lead into ReadFromMemory, and the savers into
 * WriteTo.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "AniCursor.h"
#include "GIFImage.h"
#include "GifReader.h"
#include "VclUtils.h"

const char* const SGIFVersion = "Unknown GIF version";
const char* const SGIFEncodeError = "GIF image encoding error";
const char* const SGIFDecodeError = "GIF encoded data is corrupt";
const char* const SGIFBadCodeSize = "GIF code size not in range 2 to 9";
const char* const SWrongGIFColors = "Wrong number of colors; must be a power of 2";
const char* const SBadGIFExtension = "Unrecognized extension block: %.2x";
const char* const SNoGIFData = "No GIF Data to write";
const char* const SChangeGIFSize = "Cannot change the Size of a GIF image";
const char* const SGIFTooLarge = "GIF image is too large: its frames exceed 16777216 pixels";

// The function-local static registers the format on the first call; later calls return that same
// ID.
UINT GIFClipboardFormat() {
  static UINT format = RegisterClipboardFormatA("GIF Image");
  return format;
}

namespace {

// Compares exactly three characters, ignoring case, so a signature "gif" or a version "89A" is
// accepted too.
bool SameBytes(const char* a, const char* b) {
  for (int i = 0; i < 3; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The table size follows from the bit depth alone: 3 bits gives Count 8 and reads 24 RGB bytes.
void ReadTable(GifReader& in, TGIFColorTable& table, int bits) {
  table.Count = 1 << bits;
  in.Bytes(table.Colors, static_cast<size_t>(table.Count) * 3);
}

void WriteTable(TStream* out, const TGIFColorTable& table) {
  if (table.Count > 0) out->WriteBuffer(table.Colors, table.Count * 3);
}

// Each string becomes one sub-block. Strings longer than 255 bytes are cut to 255, and empty
// strings are skipped because a zero length byte would end the sequence early. A single zero byte
// ends it.
void WriteSubBlocks(TStream* out, const TStringList& strings) {
  for (int i = 0; i < strings.Count(); ++i) {
    const std::string& s = strings.Strings(i);
    size_t n = std::min<size_t>(s.size(), 255);
    if (n == 0) continue;
    out->WriteByte(static_cast<uint8_t>(n));
    out->WriteBuffer(s.data(), static_cast<int32_t>(n));
  }
  out->WriteByte(0);
}

// Called after the '!' introducer: reads the label, then that kind's fixed part into Fixed; an
// unknown label throws with the label in hex. Graphic control extensions stop after the fixed
// part, while the others gather each data sub-block as one string in Data.
std::unique_ptr<TExtension> ReadExtension(GifReader& in) {
  uint8_t label = in.Byte();
  std::unique_ptr<TExtension> e;
  switch (label) {
    case 0xF9: e = std::make_unique<TExtension>(ekGraphicControl); break;
    case 0xFE: e = std::make_unique<TExtension>(ekComment); break;
    case 0x01: e = std::make_unique<TExtension>(ekPlainText); break;
    case 0xFF: e = std::make_unique<TExtension>(ekApplication); break;
    default: throw EInvalidGraphicOperation(Format(SBadGIFExtension, label));
  }
  in.Bytes(e->Fixed, static_cast<size_t>(e->FixedSize()));
  if (e->Kind != ekGraphicControl)
    in.SubBlocks([&](const char* p, size_t n) { e->Data.Add(std::string(p, n)); });
  return e;
}

// A locked block of global memory.
struct GlobalBlock {
  HGLOBAL handle;
  void* data;
  // Locks only a non-null handle; data stays null when the handle is null or the lock fails, and
  // the destructor unlocks only what was locked.
  explicit GlobalBlock(HGLOBAL h) : handle(h), data(h ? GlobalLock(h) : nullptr) {}
  ~GlobalBlock() {
    if (data) GlobalUnlock(handle);
  }
};

}  // namespace

// Accepts only powers of two from 2 to 256: 16 gives 4, while 0, 1, 12 or 512 throw.
int GifColorBits(int count) {
  for (int bits = 1; bits <= 8; ++bits)
    if (count == 1 << bits) return bits;
  throw EInvalidGraphicOperation(SWrongGIFColors);
}

// The header exists from construction on, so the methods below read header_ without a null check.
TGIFImage::TGIFImage() {
  transparent_ = true;
  NewHeader();
}

// Frames are owned as raw pointers; the header is released rather than deleted because Assign may
// share it with other images.
TGIFImage::~TGIFImage() {
  for (TGIFFrame* f : frames_) delete f;
  header_->Release();
}

// The old header is released before a new one takes its own reference, which also ends any sharing
// set up by Assign.
void TGIFImage::NewHeader() {
  if (header_) header_->Release();
  header_ = new TGIFData;
  header_->Reference();
}

// Leaves an empty image with no current frame; version_ 0 lets AddFrame and WriteTo choose the
// version later.
void TGIFImage::Clear() {
  NewHeader();
  for (TGIFFrame* f : frames_) delete f;
  frames_.clear();
  frameIndex_ = -1;
  backgroundColor_ = clNone;
  version_ = 0;
  screenWidth_ = screenHeight_ = 0;
}

// -1 means no current frame; any other out-of-range index is ignored rather than clamped.
void TGIFImage::SetFrameIndex(int index) {
  if (index >= -1 && index < Count()) frameIndex_ = index;
}

// Null clears the image. Another TGIFImage shares its header, so Equals then holds, and
// deep-copies its frames. A frame or any other graphic becomes the only frame, and an animated
// cursor becomes one frame per icon.
void TGIFImage::Assign(TPersistent* source) {
  if (!source) {
    Clear();
    Changed(this);
    return;
  }
  if (auto* other = dynamic_cast<TGIFImage*>(source)) {
    if (other == this) return;
    Clear();
    // Drops the fresh header that Clear made and shares the other image's, with one more reference
    // held for this image.
    other->header_->Reference();
    header_->Release();
    header_ = other->header_;
    version_ = other->version_;
    backgroundColor_ = other->backgroundColor_;
    for (TGIFFrame* f : other->frames_) {
      auto* copy = new TGIFFrame(this);
      frames_.push_back(copy);
      copy->Assign(f);
      // Set after Assign, carrying over whether the source frame had its own colour table.
      copy->LocalColors = f->LocalColors;
    }
    screenWidth_ = other->screenWidth_;
    screenHeight_ = other->screenHeight_;
    frameIndex_ = other->frameIndex_;
    Changed(this);
    return;
  }
  if (auto* frame = dynamic_cast<TGIFFrame*>(source)) {
    // One of this image's own frames, and the header, outlive the reset.
    std::unique_ptr<TGIFFrame> own;
    // A frame of this image is moved out of frames_ into own, so Clear does not delete the source
    // while it still has to be copied.
    auto it = std::find(frames_.begin(), frames_.end(), frame);
    if (it != frames_.end()) {
      own.reset(frame);
      frames_.erase(it);
    }
    // The source's header is referenced across Clear, which releases this image's header and that
    // may be the same one, so its fields can still be read afterwards.
    TGIFData* from = frame->owner_ ? frame->owner_->header_ : nullptr;
    if (from) from->Reference();
    Clear();
    if (from) {
      header_->AspectRatio = from->AspectRatio;
      header_->BitsPerPixel = from->BitsPerPixel;
      header_->ColorResBits = from->ColorResBits;
      from->Release();
    }
    auto* copy = new TGIFFrame(this);
    frames_.push_back(copy);
    copy->Assign(frame);
    // The header that held its colours is gone: the frame keeps them as its own.
    if (own) copy->LocalColors = true;
    frameIndex_ = 0;
    // Clear has reset version_ to 0, so a single frame gets version 1.
    version_ = std::max(version_, 1);
    Changed(this);
    return;
  }
  if (auto* cursor = dynamic_cast<TAniCursorImage*>(source)) {
    AssignCursor(cursor);
    return;
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    Clear();
    AddFrame(graphic);
    Changed(this);
    return;
  }
  TGraphic::Assign(source);
}

// Each icon becomes a frame, and its JiffRate is scaled by 100/6 into Delay: 6 gives 100, in the
// same units that ReadImage uses.
void TGIFImage::AssignCursor(TAniCursorImage* cursor) {
  Clear();
  backgroundColor_ = clWindow;
  for (int i = 0; i < cursor->Count(); ++i) {
    int index = AddFrame(cursor->Icons(i));
    frames_[static_cast<size_t>(index)]->Delay = cursor->Frames(i)->JiffRate * 100 / 6;
  }
  Changed(this);
}

// Another GIF receives all frames. Any other graphic receives only the current frame, with -1
// taken as 0 and a too-large index clamped to the last, and an empty image assigns null.
void TGIFImage::AssignTo(TPersistent* dest) {
  if (auto* gif = dynamic_cast<TGIFImage*>(dest)) {
    gif->Assign(this);
    return;
  }
  if (dynamic_cast<TGraphic*>(dest)) {
    if (Empty()) {
      dest->Assign(nullptr);
      return;
    }
    int i = frameIndex_ < 0 ? 0 : std::min(frameIndex_, Count() - 1);
    frames_[static_cast<size_t>(i)]->AssignTo(dest);
    return;
  }
  TGraphic::AssignTo(dest);
}

// The frame joins frames_ and becomes current before Assign runs. The version rises to 1 for the
// first frame and to 2 once there are two or more.
int TGIFImage::AddFrame(TGraphic* graphic) {
  auto* frame = new TGIFFrame(this);
  frames_.push_back(frame);
  frameIndex_ = Count() - 1;
  frame->Assign(graphic);
  if (version_ == 0) version_ = 1;
  if (Count() > 1) version_ = 2;
  return frameIndex_;
}

// Draws only the current frame; transparent_ decides whether the frame's transparent colour is
// honoured.
void TGIFImage::Draw(TCanvas* canvas, const RECT& rect) {
  if (frameIndex_ < 0 || frameIndex_ >= Count()) return;
  TGIFFrame* f = frames_[static_cast<size_t>(frameIndex_)];
  f->Draw(canvas, rect, transparent_);
}

// True only when both images share one header, as after Assign from one to the other; separate
// images with equal content compare unequal.
bool TGIFImage::Equals(TGraphic* other) {
  auto* gif = dynamic_cast<TGIFImage*>(other);
  return gif && gif->header_ == header_;
}

// An image with frames but no current frame counts as not empty. Otherwise the current frame is
// empty when it has neither bitmap content nor encoded data.
bool TGIFImage::Empty() {
  if (frames_.empty()) return true;
  if (frameIndex_ < 0 || frameIndex_ >= Count()) return false;
  TGIFFrame* f = frames_[static_cast<size_t>(frameIndex_)];
  return (!f->bitmap_ || f->bitmap_->Empty()) && !f->HasData();
}

int TGIFImage::Width() {
  if (frameIndex_ < 0 || frameIndex_ >= Count()) return 0;
  return frames_[static_cast<size_t>(frameIndex_)]->Width();
}

int TGIFImage::Height() {
  if (frameIndex_ < 0 || frameIndex_ >= Count()) return 0;
  return frames_[static_cast<size_t>(frameIndex_)]->Height();
}

void TGIFImage::SetWidth(int) { throw EInvalidGraphicOperation(SChangeGIFSize); }
void TGIFImage::SetHeight(int) { throw EInvalidGraphicOperation(SChangeGIFSize); }

// Getting the bitmap may decode the frame, so a decode failure is swallowed here instead of
// escaping from a palette query.
HPALETTE TGIFImage::Palette() {
  if (frames_.empty()) return nullptr;
  int i = frameIndex_ < 0 ? 0 : std::min(frameIndex_, Count() - 1);
  try {
    return frames_[static_cast<size_t>(i)]->Bitmap()->Palette();
  } catch (const Exception&) {
    return nullptr;  // a frame that does not decode has no palette
  }
}

bool TGIFImage::Transparent() {
  if (!transparent_) return false;
  for (TGIFFrame* f : frames_)
    if (f->TransparentColor != clNone) return true;
  return false;
}

// The logical screen covers every frame rectangle from the origin: a frame 100 wide at Left 20
// needs 120. The sums are made in 64 bits and capped at 65535 to fit the 16-bit header fields.
void TGIFImage::UpdateScreenSize() {
  int64_t w = 0, h = 0;
  for (TGIFFrame* f : frames_) {
    w = std::max<int64_t>(w, static_cast<int64_t>(f->Width()) + f->Left);
    h = std::max<int64_t>(h, static_cast<int64_t>(f->Height()) + f->Top);
  }
  screenWidth_ = static_cast<uint16_t>(std::min<int64_t>(w, 65535));
  screenHeight_ = static_cast<uint16_t>(std::min<int64_t>(h, 65535));
}

// Clear runs first, so the old frames are gone even if reading fails, and empty input gives an
// empty image without error. The packed byte holds the global table depth minus one in its low 3
// bits (7 gives 256 colours), the colour resolution in bits 4-6, and a table-present flag in the
// top bit.
void TGIFImage::ReadFromMemory(const uint8_t* data, size_t size, bool decodeFirst) {
  Clear();
  if (size == 0) return;
  GifReader in(data, size);
  char signature[3], version[3];
  in.Bytes(signature, 3);
  if (!SameBytes(signature, "GIF")) throw EInvalidGraphicOperation(SGIFVersion);
  in.Bytes(version, 3);
  if (SameBytes(version, "87a")) version_ = 1;
  else if (SameBytes(version, "89a")) version_ = 2;
  else throw EInvalidGraphicOperation(SGIFVersion);
  uint16_t w = in.Word(), h = in.Word();
  uint8_t packed = in.Byte(), background = in.Byte();
  header_->AspectRatio = in.Byte();
  header_->BitsPerPixel = static_cast<uint8_t>((packed & 7) + 1);
  header_->ColorResBits = static_cast<uint8_t>(((packed & 0x70) >> 4) + 1);
  if (packed & 0x80) {
    ReadTable(in, header_->ColorMap, header_->BitsPerPixel);
    // A background index past the table leaves backgroundColor_ at the clNone set by Clear.
    if (background < header_->ColorMap.Count) {
      const uint8_t* c = header_->ColorMap.Colors[background];
      backgroundColor_ = static_cast<TColor>(RGB(c[0], c[1], c[2]));
    }
  }
  screenWidth_ = w;
  screenHeight_ = h;
  // Holds the extensions read since the last image; ReadImage moves them into the next frame.
  std::vector<std::unique_ptr<TExtension>> gathered;
  int64_t pixels = 0;
  try {
    // Running out of data counts as the ';' trailer, so a file that lacks it still loads.
    uint8_t b = in.AtEnd() ? ';' : in.Byte();
    while (b != 0 && b != ';') {
      while (b == '!') {
        std::unique_ptr<TExtension> e = ReadExtension(in);
        // A plain text extension discards itself and every pending extension, while an application
        // extension is dropped alone.
        if (e->Kind == ekPlainText) gathered.clear();
        else if (e->Kind != ekApplication) gathered.push_back(std::move(e));
        b = in.AtEnd() ? ';' : in.Byte();
      }
      if (b == ',') {
        ReadImage(in, gathered, pixels);
        b = in.AtEnd() ? ';' : in.Byte();
        // After an image, only another block or the trailer may follow; a zero byte here throws as
        // well.
        if (b != '!' && b != ',' && b != ';') throw EInvalidGraphicOperation(SGIFDecodeError);
        continue;
      }
      // Reached on the trailer, a zero byte or an unknown byte. Comment extensions that no image
      // followed fill the header comment unless it already has one, and any byte other than the
      // trailer or zero then throws.
      if (header_->Comment.Count() == 0)
        for (auto& e : gathered)
          if (e->Kind == ekComment)
            for (int i = 0; i < e->Data.Count(); ++i) header_->Comment.Add(e->Data.Strings(i));
      gathered.clear();
      if (b != 0 && b != ';') throw EInvalidGraphicOperation(SReadError);
      break;
    }
  } catch (...) {
    // Frames read before the error are kept with the first made current, and the exception goes on
    // to the caller.
    frameIndex_ = frames_.empty() ? -1 : 0;
    throw;
  }
  frameIndex_ = frames_.empty() ? -1 : 0;
  // Decoding the first frame now makes a corrupt first image fail the load; that frame alone is
  // removed before the rethrow.
  if (decodeFirst && !frames_.empty()) {
    try {
      frames_[0]->Bitmap();
    } catch (...) {
      delete frames_[0];
      frames_.erase(frames_.begin());
      frameIndex_ = frames_.empty() ? -1 : 0;
      throw;
    }
  }
  PaletteModified = true;
  Changed(this);
}

// Reads one image after ','. The frame stays in a unique_ptr until the end, so a throw frees it
// and only complete frames join frames_.
void TGIFImage::ReadImage(GifReader& in, std::vector<std::unique_ptr<TExtension>>& gathered,
                          int64_t& pixels) {
  auto frame = std::make_unique<TGIFFrame>(this);
  TGIFItem* item = frame->item_;
  // A frame starts at the global table's depth. A local table below overrides it; without one, the
  // global colours are copied.
  if (header_->ColorMap.Count > 0) item->BitsPerPixel = static_cast<uint8_t>(GifColorBits(header_->ColorMap.Count));
  frame->extensions_ = std::move(gathered);
  gathered.clear();
  frame->Left = in.Word();
  frame->Top = in.Word();
  item->Width = in.Word();
  item->Height = in.Word();
  // Each row counts rounded up to a multiple of 4 pixels, summed over all frames: width 5 and
  // height 10 add 80. A running total past kGIFPixelBudget throws.
  pixels += (static_cast<int64_t>(item->Width) + 3) / 4 * 4 * item->Height;
  if (pixels > kGIFPixelBudget) throw EInvalidGraphicOperation(SGIFTooLarge);
  uint8_t packed = in.Byte();
  frame->Interlaced = item->Interlaced = (packed & 0x40) != 0;
  if (packed & 0x80) {
    // The local table's own depth.
    item->BitsPerPixel = static_cast<uint8_t>((packed & 7) + 1);
    ReadTable(in, item->ColorMap, item->BitsPerPixel);
    frame->LocalColors = true;
  } else {
    item->ColorMap = header_->ColorMap;
  }
  // The code size and the sub-blocks as stored, terminator included. Data
  // cut short is closed: its last sub-block keeps the bytes that came, and
  // the terminator is added.
  item->ZipData.WriteByte(in.Byte());
  while (!in.AtEnd()) {
    uint8_t n = in.Byte();
    if (n == 0) break;
    n = static_cast<uint8_t>(std::min<size_t>(n, in.Left()));
    if (n == 0) break;
    item->ZipData.WriteByte(n);
    item->ZipData.WriteBuffer(in.Here(), n);
    in.Skip(n);
  }
  item->ZipData.WriteByte(0);
  frame->Delay = 0;
  // Several graphic control extensions may precede one image: the largest delay wins, and each
  // later one overrides the disposal and the transparency.
  for (auto& e : frame->extensions_) {
    if (e->Kind != ekGraphicControl) continue;
    uint8_t flags = e->Fixed[1];
    if (flags & 1) {
      // The transparent index counts only when it falls inside the frame's colour table; otherwise
      // any earlier value stays.
      int index = e->Fixed[4];
      if (index < item->ColorMap.Count) {
        const uint8_t* c = item->ColorMap.Colors[index];
        frame->TransparentColor = static_cast<TColor>(RGB(c[0], c[1], c[2]));
      }
    } else {
      frame->TransparentColor = clNone;
    }
    // The delay field is little-endian in hundredths of a second and is stored in milliseconds: a
    // field of 5 gives 50.
    uint32_t delay = static_cast<uint32_t>(e->Fixed[2] | e->Fixed[3] << 8) * 10;
    frame->Delay = std::max(frame->Delay, delay);
    // The disposal method is bits 2-4 of the flags: flags 0x09 gives 2.
    frame->DisposalMethod = static_cast<uint8_t>((flags & 0x1C) >> 2);
  }
  frames_.push_back(frame.release());
}

// Only frames without encoded data are encoded; with releaseBitmaps, those frames then drop their
// decoded bitmaps.
void TGIFImage::EncodeFrames(bool releaseBitmaps) {
  for (TGIFFrame* f : frames_) {
    if (f->HasData()) continue;
    f->Encode();
    if (releaseBitmaps) f->bitmap_.reset();
  }
}

// Frames must exist. Every frame is encoded and prepares its extensions first, because the version
// chosen below depends on them.
void TGIFImage::WriteTo(TStream* out) {
  if (frames_.empty()) throw EInvalidGraphicOperation(SNoGIFData);
  EncodeFrames(false);
  bool extensions = false;
  for (TGIFFrame* f : frames_) {
    f->PrepareExtensions();
    extensions = extensions || !f->extensions_.empty();
  }
  // GIF89a is needed for a comment, any extension or more than one frame. Otherwise an unset
  // version becomes 87a, and a version read from a file is kept.
  if (header_->Comment.Count() > 0 || extensions || Count() > 1) version_ = 2;
  if (version_ == 0) version_ = 1;
  out->WriteBuffer(version_ == 2 ? "GIF89a" : "GIF87a", 6);
  UpdateScreenSize();
  out->WriteWord(screenWidth_);
  out->WriteWord(screenHeight_);
  const TGIFColorTable& global = header_->ColorMap;
  uint8_t packed = 0, background = 0;
  if (global.Count > 0) {
    int bits = GifColorBits(global.Count);
    // Sets the table flag and uses the table depth minus one for both the colour resolution and
    // the size: 256 colours gives 0x80|0x70|0x07 = 0xF7.
    packed = static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1));
    // The background index is the first table entry that matches backgroundColor_; with no match
    // it stays 0.
    if (backgroundColor_ != clNone) {
      COLORREF want = ColorToRGB(backgroundColor_);
      for (int i = 0; i < global.Count; ++i)
        if (RGB(global.Colors[i][0], global.Colors[i][1], global.Colors[i][2]) == want) {
          background = static_cast<uint8_t>(i);
          break;
        }
    }
  }
  out->WriteByte(packed);
  out->WriteByte(background);
  out->WriteByte(header_->AspectRatio);
  WriteTable(out, global);
  // For each frame, its extensions are written as '!', label, fixed part and, except for graphic
  // control, sub-blocks, followed by the ',' descriptor.
  for (TGIFFrame* f : frames_) {
    for (auto& e : f->extensions_) {
      out->WriteByte('!');
      out->WriteByte(e->Label());
      out->WriteBuffer(e->Fixed, e->FixedSize());
      if (e->Kind != ekGraphicControl) WriteSubBlocks(out, e->Data);
    }
    TGIFItem* item = f->item_;
    out->WriteByte(',');
    // Positions and sizes are cast to the 16 bits the format stores.
    out->WriteWord(static_cast<uint16_t>(f->Left));
    out->WriteWord(static_cast<uint16_t>(f->Top));
    out->WriteWord(static_cast<uint16_t>(item->Width));
    out->WriteWord(static_cast<uint16_t>(item->Height));
    // A local table is written only when the frame has its own and the table is not empty.
    bool local = f->LocalColors && item->ColorMap.Count > 0;
    uint8_t flags = static_cast<uint8_t>(local ? 0x80 | (GifColorBits(item->ColorMap.Count) - 1) : 0);
    if (f->Interlaced) flags |= 0x40;
    out->WriteByte(flags);
    if (local) WriteTable(out, item->ColorMap);
    // ZipData already holds the code size, the sub-blocks and the terminator, as ReadImage stores
    // them.
    out->WriteBuffer(item->ZipData.Memory(), static_cast<int32_t>(item->ZipData.Size()));
  }
  // The header comment goes after all frames. On reading, it arrives just before the trailer and
  // refills the header comment.
  if (header_->Comment.Count() > 0) {
    out->WriteByte('!');
    out->WriteByte(0xFE);
    WriteSubBlocks(out, header_->Comment);
  }
  out->WriteByte(';');
}

// Reads the rest of the stream at once, and more than 256 MiB throws before anything is allocated.
void TGIFImage::LoadFromStream(TStream* stream) {
  int64_t left = stream->Size() - stream->Position();
  if (left < 0) left = 0;
  if (left > 256 * 1024 * 1024) throw EInvalidGraphicOperation(SReadError);
  std::vector<uint8_t> data(static_cast<size_t>(left));
  if (left) stream->ReadBuffer(data.data(), static_cast<int32_t>(left));
  ReadFromMemory(data.data(), data.size(), true);
}

void TGIFImage::SaveToStream(TStream* stream) { WriteTo(stream); }

// Reads the length-prefixed form that WriteData writes: a 32-bit size, then that many GIF bytes. A
// size past the stream's end throws before anything is allocated.
void TGIFImage::ReadData(TStream* stream) {
  uint32_t size = stream->ReadDWord();
  if (size > stream->Size() - stream->Position()) throw EInvalidGraphicOperation(SReadError);
  std::vector<uint8_t> data(size);
  if (size) stream->ReadBuffer(data.data(), static_cast<int32_t>(size));
  ReadFromMemory(data.data(), data.size(), true);
}

// The image is encoded into memory first because its size has to precede the body.
void TGIFImage::WriteData(TStream* stream) {
  TMemoryStream body;
  WriteTo(&body);
  stream->WriteDWord(static_cast<uint32_t>(body.Size()));
  body.SaveToStream(stream);
}

// When the GIF format is on the clipboard, it is preferred over the handle given. Its block holds
// a 32-bit little-endian length and then the GIF bytes, as WriteData writes them, and a block too
// short for its length throws. The first frame is not decoded; a clipboard bitmap, if present,
// becomes its bitmap. Any other format loads as a bitmap and becomes a single frame.
void TGIFImage::LoadFromClipboardFormat(UINT format, HANDLE data, HPALETTE palette) {
  UINT gif = GIFClipboardFormat();
  if (format != gif && IsClipboardFormatAvailable(gif)) data = GetClipboardData(gif);
  if (format == gif || IsClipboardFormatAvailable(gif)) {
    GlobalBlock block(data);
    if (!block.data) throw EInvalidGraphicOperation(SReadError);
    SIZE_T total = GlobalSize(data);
    const auto* p = static_cast<const uint8_t*>(block.data);
    uint32_t size = total >= 4 ? p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24 : 0;
    if (total < 4 || size > total - 4) throw EInvalidGraphicOperation(SReadError);
    ReadFromMemory(p + 4, size, false);
    if (!frames_.empty()) {
      frameIndex_ = 0;
      if (IsClipboardFormatAvailable(CF_BITMAP)) {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromClipboardFormat(CF_BITMAP, GetClipboardData(CF_BITMAP), palette);
        frames_[0]->bitmap_ = std::move(bitmap);
      }
    }
    return;
  }
  TBitmap bitmap;
  bitmap.LoadFromClipboardFormat(format, data, palette);
  Assign(&bitmap);
}

// The outputs receive the first frame's bitmap, and an empty image leaves them all null. The GIF
// format is put on the clipboard directly, and only when every frame has encoded data.
void TGIFImage::SaveToClipboardFormat(UINT& format, HANDLE& data, HPALETTE& palette) {
  format = 0;
  data = nullptr;
  palette = nullptr;
  if (frames_.empty()) return;
  frames_[0]->Bitmap()->SaveToClipboardFormat(format, data, palette);
  for (TGIFFrame* f : frames_)
    if (!f->HasData()) return;
  TMemoryStream m;
  WriteData(&m);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<SIZE_T>(m.Size()));
  if (!block) return;
  std::memcpy(GlobalLock(block), m.Memory(), static_cast<size_t>(m.Size()));
  GlobalUnlock(block);
  // On success the clipboard owns the block, so only a refused block is freed here.
  if (!SetClipboardData(GIFClipboardFormat(), block)) GlobalFree(block);
}

namespace {
// The picture system knows GIF files and the "GIF Image" clipboard format
// while the program runs; streams know the image and its frames by name.
struct Registration {
  Registration() {
    RegisterStreamClass("TGIFFrame", [] { return new TGIFFrame(nullptr); });
    RegisterStreamClass("TGIFImage", [] { return new TGIFImage; });
    TPicture::RegisterFileFormat<TGIFImage>("gif", "CompuServe GIF Image");
    TPicture::RegisterClipboardFormat<TGIFImage>(GIFClipboardFormat());
  }
  // Runs at program exit, when the static object is destroyed.
  ~Registration() {
    UnRegisterStreamClass("TGIFImage");
    TPicture::UnregisterGraphicClass(typeid(TGIFImage));
  }
} registration;
}  // namespace
