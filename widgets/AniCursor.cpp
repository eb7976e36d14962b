/*
 * Reads animated cursor data into a list of icon frames and hands them on as an icon or a bitmap
 * strip. LoadFromStream copies the stream's remaining bytes into memory, and Read walks the
 * top-level RIFF chunks with NextChunk. The "anih" chunk creates one frame per step; "rate" and
 * "seq " chunks fill the frames' delays and icon numbers in order; icons in a "fram" list go
 * through ReadIcon to every frame whose Seq matches; "INFO" gives the title and creator. Frames
 * still without an icon are dropped at the end. Assign deep-copies the frames, and frames that
 * share one icon in the source share one copy here.
 */
#include "AniCursor.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "ColorReduce.h"
#include "VclUtils.h"

namespace {

// Little-endian reads. The top byte is cast to 32 bits before the 24-bit shift, because shifting
// the int-promoted byte could reach the sign bit.
uint32_t DWord(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

[[noreturn]] void ReadFailure() { throw EReadError(SReadError); }

const char* const SCannotCopyIcon = "Cannot copy an icon";

// One RIFF chunk inside [pos, end): identifier, data and the next position.
struct Chunk {
  char id[5] = {};
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// Returns false when fewer than 8 header bytes remain, which ends a scan quietly, but throws when
// a chunk's size runs past end. Example: pos 12 and size 5 leave pos at 25, and the pad byte moves
// it to 26 only if 25 < end.
bool NextChunk(const uint8_t* base, size_t& pos, size_t end, Chunk& chunk) {
  // Checking pos > end first keeps end - pos from wrapping around.
  if (pos > end || end - pos < 8) return false;
  std::memcpy(chunk.id, base + pos, 4);
  uint32_t size = DWord(base + pos + 4);
  pos += 8;
  if (size > end - pos) ReadFailure();
  chunk.data = base + pos;
  chunk.size = size;
  pos += size;
  if ((size & 1) && pos < end) ++pos;  // pad byte
  return true;
}

// Stops at the first NUL and never reads past the chunk or beyond 255 bytes.
std::string Text(const Chunk& c) {
  size_t n = strnlen(reinterpret_cast<const char*>(c.data), std::min<size_t>(c.size, 255));
  return std::string(reinterpret_cast<const char*>(c.data), n);
}

}  // namespace

// The icon is copied, not shared, so the two frames stay independent. Sources that are not frames
// go to the base class.
void TIconFrame::Assign(TPersistent* source) {
  if (auto* f = dynamic_cast<TIconFrame*>(source)) {
    AssignFields(*f);
    icon_ = f->icon_ ? IconCopy(f->icon_.get()) : nullptr;
    return;
  }
  TPersistent::Assign(source);
}

void TIconFrame::AssignFields(const TIconFrame& f) {
  IsIcon = f.IsIcon;
  Width = f.Width;
  Height = f.Height;
  HotSpot = f.HotSpot;
  JiffRate = f.JiffRate;
  Seq = f.Seq;
}

// Creates an empty icon on first use, so the result is never null; HasIcon does not create one.
TIcon* TIconFrame::Icon() {
  if (!icon_) icon_ = std::make_shared<TIcon>();
  return icon_.get();
}

// A copy that comes out empty from a non-empty source counts as failed.
std::shared_ptr<TIcon> TIconFrame::IconCopy(TIcon* from) {
  auto copy = std::make_shared<TIcon>();
  copy->Assign(from);
  if (copy->Empty() && !from->Empty()) throw EOutOfResources(SCannotCopyIcon);
  return copy;
}

void TAniCursorImage::Clear() {
  header_ = TAniHeader();
  title_.clear();
  creator_.clear();
  frames_.clear();
  maxColors_ = 0;
}

// Fewer than 12 bytes cannot hold the RIFF header and form type. The 64 MB cap also keeps the
// int32 cast in ReadBuffer exact.
void TAniCursorImage::LoadFromStream(TStream* stream) {
  int64_t left = stream->Size() - stream->Position();
  if (left < 12 || left > 64 * 1024 * 1024) ReadFailure();
  std::vector<uint8_t> data(static_cast<size_t>(left));
  stream->ReadBuffer(data.data(), static_cast<int32_t>(left));
  Read(data.data(), data.size());
}

void TAniCursorImage::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
  LoadFromStream(&file);
}

void TAniCursorImage::SaveToStream(TStream*) { NotImplemented(); }

void TAniCursorImage::Read(const uint8_t* data, size_t size) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0)
    ReadFailure();
  // Clear comes only after the signature check, so data rejected there leaves the previous content
  // untouched.
  Clear();
  // A RIFF size shorter than its form type is refused; one beyond the data
  // (0xFFFFFFFF for a stream of unknown length) reads to the data's end.
  const uint64_t riffSize = DWord(data + 4);
  if (riffSize < 4) ReadFailure();
  // The sum is computed in 64 bits, so 0xFFFFFFFF cannot wrap. Example: with 100 bytes, a RIFF
  // size of 50 gives end 58, and 0xFFFFFFFF gives end 100.
  const size_t end = static_cast<size_t>(std::min<uint64_t>(size, 8 + riffSize));
  size_t pos = 12;
  // The counters persist across chunks, so a second "rate" or "seq " chunk continues where the
  // first one stopped.
  size_t rates = 0, seqs = 0;
  // Counts icons over every "fram" list; the count becomes the number that frames' Seq values
  // refer to.
  int icons = 0;
  Chunk c;
  while (NextChunk(data, pos, end, c)) {
    if (!std::memcmp(c.id, "anih", 4)) {
      // A header shorter than its nine dwords ends the whole scan; the chunks after it are not
      // read.
      if (c.size < 36) break;
      uint32_t* fields[] = {&header_.Size,   &header_.Frames, &header_.Steps,       &header_.Width, &header_.Height,
                            &header_.BitCount, &header_.Planes, &header_.DisplayRate, &header_.Flags};
      for (size_t i = 0; i < 9; ++i) *fields[i] = DWord(c.data + 4 * i);
      if (!(header_.Flags & 1) || header_.Steps == 0) ReadFailure();
      // Every frame needs at least a few bytes of the file. Frames of icons
      // met before the header stay.
      uint32_t count = std::max(header_.Frames, header_.Steps);
      // Caps the total at size / 8 frames without computing a sum that could overflow. Example:
      // 1000 bytes allow 125 frames.
      if (frames_.size() > size / 8 || count > size / 8 - frames_.size()) ReadFailure();
      for (uint32_t i = 0; i < count; ++i) {
        // Each frame starts with the header's rate and Seq i, so without a "seq " chunk frame i
        // shows icon i.
        frames_.push_back(std::make_unique<TIconFrame>(header_.DisplayRate));
        frames_.back()->Seq = static_cast<int32_t>(i);
      }
    } else if (!std::memcmp(c.id, "rate", 4)) {
      // One value per step; values beyond the frames are ignored.
      for (size_t i = 0; i + 4 <= c.size && rates < frames_.size(); i += 4)
        frames_[rates++]->JiffRate = DWord(c.data + i);
    } else if (!std::memcmp(c.id, "seq ", 4)) {
      // Applies only to frames that already exist; a "seq " chunk before the header changes
      // nothing.
      for (size_t i = 0; i + 4 <= c.size && seqs < frames_.size(); i += 4)
        frames_[seqs++]->Seq = static_cast<int32_t>(DWord(c.data + i));
    } else if (!std::memcmp(c.id, "LIST", 4) && c.size >= 4) {
      // Starts at 4 to skip the list type.
      size_t sub = 4;
      Chunk s;
      if (!std::memcmp(c.data, "fram", 4)) {
        while (NextChunk(c.data, sub, c.size, s))
          if (!std::memcmp(s.id, "icon", 4)) ReadIcon(s.data, s.size, icons++);
      } else if (!std::memcmp(c.data, "INFO", 4)) {
        // For a repeated INAM or IART, the last one read wins.
        while (NextChunk(c.data, sub, c.size, s)) {
          if (!std::memcmp(s.id, "INAM", 4)) title_ = Text(s);
          if (!std::memcmp(s.id, "IART", 4)) creator_ = Text(s);
        }
      }
    }
  }
  // Drops frames whose Seq names no icon, or whose icon is empty.
  frames_.erase(std::remove_if(frames_.begin(), frames_.end(),
                               [](const std::unique_ptr<TIconFrame>& f) { return !f->HasIcon(); }),
                frames_.end());
  // The header, title and creator read so far stay when this fails.
  if (frames_.empty()) ReadFailure();
}

// Expects an icon directory: a zero reserved word, type 1 (icon) or 2 (cursor), and a non-zero
// count. Only the first 16-byte entry, at offset 6, is examined.
void TAniCursorImage::ReadIcon(const uint8_t* data, size_t size, int number) {
  if (size < 6 + 16) ReadFailure();
  uint16_t type = Word(data + 2);
  if (Word(data) != 0 || (type != 1 && type != 2) || Word(data + 4) == 0) ReadFailure();
  const uint8_t* entry = data + 6;
  uint32_t bytes = DWord(entry + 8), offset = DWord(entry + 12);
  // The image must lie inside the chunk and hold at least a 40-byte bitmap info header; its bit
  // count is the word at offset 14.
  if (offset > size || bytes > size - offset || bytes < 40) ReadFailure();
  int bitCount = Word(data + offset + 14);
  // One icon for every frame that shows it.
  auto icon = std::make_shared<TIcon>();
  TMemoryStream m;
  // The whole chunk, directory included, is handed to TIcon.
  m.WriteBuffer(data, static_cast<int32_t>(size));
  m.SetPosition(0);
  try {
    icon->LoadFromStream(&m);
  } catch (const EInvalidGraphic&) {
    // Decoding failures are reported as read errors.
    ReadFailure();
  }
  // Bit counts other than 1, 4 or 8 give 0, which never raises maxColors_.
  int colors = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
  maxColors_ = std::max(maxColors_, colors);
  std::vector<TIconFrame*> targets;
  for (auto& f : frames_)
    if (f->Seq == number) targets.push_back(f.get());
  // No frame shows this icon yet, for instance when it comes before the header, so a new frame is
  // appended for it.
  if (targets.empty()) {
    frames_.push_back(std::make_unique<TIconFrame>(header_.DisplayRate));
    frames_.back()->Seq = number;
    targets.push_back(frames_.back().get());
  }
  for (TIconFrame* f : targets) {
    f->icon_ = icon;
    f->IsIcon = type == 1;
    // A stored width or height of 0 means 256.
    f->Width = entry[0] ? entry[0] : 256;
    f->Height = entry[1] ? entry[1] : 256;
    // Only cursors carry a hot spot, taken from entry bytes 4 to 7.
    f->HotSpot = type == 2 ? POINT{Word(entry + 4), Word(entry + 6)} : POINT{0, 0};
  }
}

void TAniCursorImage::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TAniCursorImage*>(source)) {
    // Without this check, Clear would empty the very frames about to be copied.
    if (other == this) return;
    Clear();
    header_ = other->header_;
    title_ = other->title_;
    creator_ = other->creator_;
    maxColors_ = other->maxColors_;
    // Frames that share an icon there share one copy here.
    std::unordered_map<TIcon*, std::shared_ptr<TIcon>> copies;
    for (auto& f : other->frames_) {
      auto frame = std::make_unique<TIconFrame>(f->JiffRate);
      frame->AssignFields(*f);
      if (TIcon* from = f->icon_.get()) {
        // The first lookup of a source icon inserts a null entry, which is then filled with the
        // copy.
        std::shared_ptr<TIcon>& copy = copies[from];
        if (!copy) copy = TIconFrame::IconCopy(from);
        frame->icon_ = copy;
      }
      frames_.push_back(std::move(frame));
    }
    return;
  }
  TPersistent::Assign(source);
}

// Every cell is as large as the largest frame. Example: three 32x32 frames side by side give a
// 96x32 strip. An empty image clears the bitmap.
void TAniCursorImage::AssignToBitmap(TBitmap* bitmap, TColor backColor, bool decreaseColors,
                                     bool vertical) {
  if (frames_.empty()) {
    bitmap->Assign(nullptr);
    return;
  }
  int w = 0, h = 0;
  for (auto& f : frames_) {
    w = std::max(w, f->Icon()->Width());
    h = std::max(h, f->Icon()->Height());
  }
  int n = Count();
  TBitmap strip;
  strip.SetPixelFormat(pf24bit);
  strip.SetSize(vertical ? w : w * n, vertical ? h * n : h);
  strip.Canvas()->Brush()->SetColor(backColor);
  strip.Canvas()->FillRect({0, 0, strip.Width(), strip.Height()});
  for (int i = 0; i < n; ++i)
    strip.Canvas()->Draw(vertical ? 0 : i * w, vertical ? i * h : 0, Icons(i));
  // Reduction happens only when at least one icon had 1-, 4- or 8-bit data.
  if (decreaseColors && maxColors_ > 0) {
    std::unique_ptr<TMemoryStream> reduced = BitmapToMemory(&strip, maxColors_);
    bitmap->LoadFromStream(reduced.get());
  } else {
    bitmap->Assign(&strip);
  }
}

// An icon receives the first frame's icon; a bitmap receives a horizontal strip on clWindow,
// without colour reduction.
void TAniCursorImage::AssignTo(TPersistent* dest) {
  if (auto* icon = dynamic_cast<TIcon*>(dest)) {
    if (frames_.empty()) icon->Assign(nullptr);
    else icon->Assign(Icons(0));
    return;
  }
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    AssignToBitmap(bitmap, clWindow, false, false);
    return;
  }
  TPersistent::AssignTo(dest);
}
