#include "pdf/MavaPDFObjects.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include <zlib.h>

// ---- the byte writer -----------------------------------------------------

TMavaPDFWrite::TMavaPDFWrite(TMavaPDFOutStream& Destination, int CodePage)
    : FDest(Destination), FStart(Destination.GetPosition()), FCodePage(CodePage) {}

TMavaPDFWrite::~TMavaPDFWrite() {
  // A destructor must not throw; a failing destination was reported by the
  // explicit Flush that ends every save.
  try {
    Flush();
  } catch (...) {
  }
}

// FPos is reset before the write, so if the destination throws, the buffered bytes are dropped and
// the destructor's Flush does not hand them over a second time. FHanded grows only after success.
void TMavaPDFWrite::Flush() {
  if (FPos == 0) return;
  const int n = FPos;
  FPos = 0;
  FDest.WriteBytes(FBuffer, static_cast<std::size_t>(n));
  FHanded += n;
}

// Buffered bytes go out before a long block is written directly, which keeps the output in order.
// At most 511 bytes are held: with FPos 500, a block of 20 exceeds the 11 left, so the buffer is
// flushed and the block is copied to its start.
void TMavaPDFWrite::AddBytes(const void* Data, std::size_t Count) {
  if (Count == 0) return;
  if (Count > static_cast<std::size_t>(BufferSize - 1 - FPos)) {
    Flush();
    if (Count >= static_cast<std::size_t>(BufferSize - 1)) {
      FDest.WriteBytes(Data, Count);
      FHanded += static_cast<std::int64_t>(Count);
      return;
    }
  }
  std::memcpy(FBuffer + FPos, Data, Count);
  FPos += static_cast<int>(Count);
}

void TMavaPDFWrite::AddInteger(std::int64_t Value) {
  if (Value >= 0 && Value < 10) {
    AddChar(static_cast<char>('0' + Value));
    return;
  }
  // Two-digit values are copied from DigitPairs, two characters a number: 42 is taken from offset
  // 84.
  if (Value >= 10 && Value < 100) {
    Room(2);
    std::memcpy(FBuffer + FPos, DigitPairs + 2 * Value, 2);
    FPos += 2;
    return;
  }
  // FastIntToStr fills the buffer backwards from its end and returns the first character. The
  // longest 64-bit value takes 20 characters with its sign, so 24 are enough.
  char buf[24];
  char* end = buf + sizeof buf;
  char* begin = FastIntToStr(end, Value);
  AddBytes(begin, static_cast<std::size_t>(end - begin));
}

// Zeros are added one at a time until Width is reached: 1234 at width 10 gets six zeros and gives
// "0000001234 ". A value longer than Width is written whole, not cut.
void TMavaPDFWrite::AddPadded(std::int64_t Value, int Width) {
  if (Value < 0) Value = 0;
  char buf[24];
  char* end = buf + sizeof buf;
  char* begin = FastIntToStr(end, Value);
  for (int n = static_cast<int>(end - begin); n < Width; ++n) AddChar('0');
  AddBytes(begin, static_cast<std::size_t>(end - begin));
  AddChar(' ');
}

void TMavaPDFWrite::AddReal(double Value) {
  // Floating-point exceptions are masked, so NaN and infinity can arrive
  // here; either would make the file unreadable.
  if (!std::isfinite(Value) || std::fabs(Value) < 0.01) {
    AddString("0 ");
    return;
  }
  // The largest double has 309 digits before the point, so sign, point and two decimals still fit.
  // The limit passed to to_chars is one short to leave room for the closing space.
  char buf[340];
  // to_chars rounds the exact binary value, ties to even, whatever the locale.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf - 1, Value, std::chars_format::fixed, 2);
  if (ec != std::errc()) {
    AddString("0 ");
    return;
  }
  // Two decimals are present at this point, so stripping zeros cannot reach the integer part:
  // "12.50" becomes "12.5", "3.00" becomes "3" and "10.00" becomes "10".
  if (end[-1] == '0') {
    --end;
    if (end[-1] == '0') end -= 2;  // both decimals and the point
  }
  *end++ = ' ';
  AddBytes(buf, static_cast<std::size_t>(end - buf));
}

// The low byte is red: 0x000080FF gives 1, 128/255 and 0, written as "1 0.5 0 ". Channel values 1
// and 2 fall below AddReal's limit of 0.01 and come out as 0.
void TMavaPDFWrite::AddColor(std::uint32_t Color) {
  AddReal((Color & 0xFF) / 255.0);
  AddReal(((Color >> 8) & 0xFF) / 255.0);
  AddReal(((Color >> 16) & 0xFF) / 255.0);
}

void TMavaPDFWrite::AddEscapedText(std::string_view Bytes) {
  for (const char c : Bytes) {
    // Space is reserved before the direct stores below, which do no bounds check of their own. An
    // escape takes two bytes, so five is ample.
    Room(5);
    switch (c) {
      case '\b': FBuffer[FPos++] = '\\', FBuffer[FPos++] = 'b'; break;
      case '\t': FBuffer[FPos++] = '\\', FBuffer[FPos++] = 't'; break;
      case '\n': FBuffer[FPos++] = '\\', FBuffer[FPos++] = 'n'; break;
      case '\f': FBuffer[FPos++] = '\\', FBuffer[FPos++] = 'f'; break;
      case '\r': break;
      case '(':
      case ')':
      case '\\': FBuffer[FPos++] = '\\', FBuffer[FPos++] = c; break;
      default: FBuffer[FPos++] = c;
    }
  }
}

namespace {
constexpr char HexDigits[] = "0123456789ABCDEF";

// Tells whether a byte must be written as #XX. '#' is among them because it introduces the escape
// itself.
bool NameNeedsEscape(unsigned char B) {
  if (B <= 32 || B >= 127) return true;
  switch (B) {
    case '#': case '%': case '(': case ')': case '/': case '<': case '>':
    case '[': case ']': case '{': case '}':
      return true;
    default:
      return false;
  }
}
}  // namespace

void TMavaPDFWrite::AddName(std::string_view Bytes) {
  for (const char c : Bytes) {
    // Plain char may be signed; without the cast, bytes above 127 would be negative, miss the
    // range test and index HexDigits out of bounds. Byte 0xE9 becomes "#E9", and "A B" becomes
    // "A#20B".
    const auto b = static_cast<unsigned char>(c);
    if (b == 0) continue;
    Room(5);
    if (NameNeedsEscape(b)) {
      FBuffer[FPos++] = '#';
      FBuffer[FPos++] = HexDigits[b >> 4];
      FBuffer[FPos++] = HexDigits[b & 15];
    } else {
      FBuffer[FPos++] = c;
    }
  }
}

// Digits go out from the highest four bits down, so 0x20AC gives "20AC".
void TMavaPDFWrite::AddHex4(std::uint16_t Value) {
  Room(4);
  for (int shift = 12; shift >= 0; shift -= 4) FBuffer[FPos++] = HexDigits[(Value >> shift) & 15];
}

void TMavaPDFWrite::AddUnicodeHex(std::string_view Utf8) {
  for (const char16_t u : Utf8ToUtf16(Utf8)) AddHex4(u);
}

// Step may exceed three: with 4, the fourth byte of a pixel is skipped. Room is asked for per
// pixel, so a run of any length passes through the small buffer.
void TMavaPDFWrite::AddRGBTriples(const std::uint8_t* Pixels, std::size_t Step, std::size_t Count) {
  for (std::size_t i = 0; i < Count; ++i, Pixels += Step) {
    Room(3);
    FBuffer[FPos++] = static_cast<char>(Pixels[2]);
    FBuffer[FPos++] = static_cast<char>(Pixels[1]);
    FBuffer[FPos++] = static_cast<char>(Pixels[0]);
  }
}

// While nothing has been handed over, the buffer holds the whole text and the destination is left
// untouched. Otherwise the rest is flushed first, and an empty string comes back if the
// destination cannot be read.
std::string TMavaPDFWrite::AsString() {
  if (FHanded == 0) return std::string(FBuffer, static_cast<std::size_t>(FPos));
  Flush();
  std::string all;
  if (FDest.ReadAllBytes(all)) return all;
  return {};
}

// ---- objects -------------------------------------------------------------

void TMavaPDFObject::SetObjectNumber(std::int32_t Number) {
  FNumber = Number;
  FKind = Number > 0 ? TPdfObjectKind::okIndirect : TPdfObjectKind::okDirect;
}

namespace {
void WriteReference(TMavaPDFWrite& W, std::int32_t Number, std::int32_t Generation) {
  W.AddIntegerSpace(Number);
  W.AddIntegerSpace(Generation);
  W.AddChar('R');
}
}  // namespace

void TMavaPDFObject::WriteToStream(TMavaPDFWrite& Writer) const {
  switch (FKind) {
    case TPdfObjectKind::okDirect: InternalWrite(Writer); break;
    case TPdfObjectKind::okIndirect: WriteReference(Writer, FNumber, FGeneration); break;
    case TPdfObjectKind::okVirtual:
      WriteReference(Writer, static_cast<const TPdfVirtualObject*>(this)->Target(), FGeneration);
      break;
  }
}

// Calls InternalWrite directly, because WriteToStream would put a reference to the object inside
// its own body. Direct and virtual objects are refused.
void TMavaPDFObject::WriteValueTo(TMavaPDFWrite& Writer) const {
  if (FKind != TPdfObjectKind::okIndirect) throw EPdfInvalidOperation("WriteValueTo");
  Writer.AddIntegerSpace(FNumber);
  Writer.AddIntegerSpace(FGeneration);
  Writer.AddString("obj\n");
  InternalWrite(Writer);
  Writer.AddString("\nendobj\n");
}

TPdfVirtualObject::TPdfVirtualObject(std::int32_t Number) : FTarget(Number) { FKind = TPdfObjectKind::okVirtual; }

void TPdfText::InternalWrite(TMavaPDFWrite& W) const {
  std::string doc;
  // For a byte string the conversion is skipped and doc stays empty, so Value itself is written.
  // Text that does not convert falls through to the hexadecimal form: U+0416 gives "<FEFF0416>".
  if (IsBytes || Utf8ToPdfDocEncoding(Value, doc)) {
    W.AddChar('(');
    W.AddEscapedText(IsBytes ? std::string_view(Value) : std::string_view(doc));
    W.AddChar(')');
    return;
  }
  W.AddString("<FEFF");
  W.AddUnicodeHex(Value);
  W.AddChar('>');
}

namespace {
// An indirect object stands in an array or dictionary as its number.
std::unique_ptr<TMavaPDFObject> ReferenceTo(const TMavaPDFObject& Object) {
  if (Object.ObjectKind() == TPdfObjectKind::okDirect) throw EPdfInvalidValue("Add");
  const std::int32_t n = Object.ObjectKind() == TPdfObjectKind::okVirtual
                             ? static_cast<const TPdfVirtualObject&>(Object).Target()
                             : Object.ObjectNumber();
  return std::make_unique<TPdfVirtualObject>(n);
}

// Direct values and null pass through unchanged. A reference without a manager gives nullptr, so
// containers built without one can still write references but not look them up.
TMavaPDFObject* Resolve(TMavaPDFObject* Value, const TMavaPDFObjectMgr* Manager) {
  if (Value && Value->ObjectKind() == TPdfObjectKind::okVirtual)
    return Manager ? Manager->GetObject(static_cast<TPdfVirtualObject*>(Value)->Target()) : nullptr;
  return Value;
}
}  // namespace

std::unique_ptr<TMavaPDFArray> TMavaPDFArray::OfNumbers(const TMavaPDFObjectMgr* Manager,
                                                        std::initializer_list<std::int32_t> Values) {
  auto a = std::make_unique<TMavaPDFArray>(Manager);
  for (const auto v : Values) a->Add(std::make_unique<TPdfNumber>(v));
  return a;
}

std::unique_ptr<TMavaPDFArray> TMavaPDFArray::OfWords(const TMavaPDFObjectMgr* Manager, const std::uint16_t* Values,
                                                      std::size_t Count) {
  auto a = std::make_unique<TMavaPDFArray>(Manager);
  for (std::size_t i = 0; i < Count; ++i) a->Add(std::make_unique<TPdfNumber>(Values[i]));
  return a;
}

std::unique_ptr<TMavaPDFArray> TMavaPDFArray::OfNames(const TMavaPDFObjectMgr* Manager,
                                                      std::initializer_list<std::string_view> Names) {
  auto a = std::make_unique<TMavaPDFArray>(Manager);
  for (const auto n : Names) a->Add(std::make_unique<TPdfName>(std::string(n)));
  return a;
}

std::unique_ptr<TMavaPDFArray> TMavaPDFArray::OfReals(const TMavaPDFObjectMgr* Manager,
                                                      std::initializer_list<double> Values) {
  auto a = std::make_unique<TMavaPDFArray>(Manager);
  for (const auto v : Values) a->Add(std::make_unique<TPdfReal>(v));
  return a;
}

int TMavaPDFArray::Add(std::unique_ptr<TMavaPDFObject> Object) {
  if (!Object) throw EPdfInvalidValue("Add");
  // An indirect object belongs to the manager: the array keeps its number.
  if (Object->ObjectKind() == TPdfObjectKind::okIndirect) throw EPdfInvalidValue("Add");
  FItems.push_back(std::move(Object));
  return ItemCount() - 1;
}

// The search compares addresses, not target numbers: adding the same indirect object twice makes
// two items. A direct object ends in the exception thrown by ReferenceTo.
int TMavaPDFArray::Add(const TMavaPDFObject& Object) {
  // Only a reference can be one of the items (an indirect object never is):
  // looking for anything else would make a page tree of n pages cost n².
  if (Object.ObjectKind() == TPdfObjectKind::okVirtual)
    for (std::size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == &Object) return static_cast<int>(i);
  FItems.push_back(ReferenceTo(Object));
  return ItemCount() - 1;
}

TMavaPDFObject* TMavaPDFArray::Items(int Index) const {
  if (Index < 0 || Index >= ItemCount()) return nullptr;
  return Resolve(FItems[static_cast<std::size_t>(Index)].get(), FManager);
}

// Looks at the stored items without resolving references, so a name held through a reference is
// not found. The array keeps ownership of the result.
TPdfName* TMavaPDFArray::FindName(std::string_view Name) const {
  for (const auto& item : FItems)
    if (auto* n = dynamic_cast<TPdfName*>(item.get()); n && n->Value == Name) return n;
  return nullptr;
}

// Removes the first match only and returns at once, because erasing invalidates the iterator. A
// pointer obtained from FindName for that item dangles afterwards.
void TMavaPDFArray::RemoveName(std::string_view Name) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if (auto* n = dynamic_cast<TPdfName*>(it->get()); n && n->Value == Name) {
      FItems.erase(it);
      return;
    }
}

void TMavaPDFArray::InternalWrite(TMavaPDFWrite& W) const {
  W.AddChar('[');
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    // A space is needed only where the next item does not begin with a delimiter: the numbers 1
    // and 2 and the name A give "[1 2/A]". Reals bring their own trailing space, so 0.5 and 2 give
    // "[0.5  2 ]".
    if (i > 0 && !FItems[i]->StartsWithDelimiter()) W.AddChar(' ');
    FItems[i]->WriteToStream(W);
  }
  W.AddChar(']');
}

TPdfDictionaryElement::TPdfDictionaryElement(std::string Key, std::unique_ptr<TMavaPDFObject> Value, bool Hidden)
    : Key(std::move(Key)), Value(std::move(Value)), Hidden(Hidden) {
  // The parameter of the same name hides the member and has already been moved from, so the check
  // must go through this.
  if (!this->Value) throw EPdfInvalidValue("TPdfDictionaryElement");
}

void TMavaPDFDictionary::AddItem(std::string_view Key, std::unique_ptr<TMavaPDFObject> Value, bool Hidden) {
  if (Value && Value->ObjectKind() == TPdfObjectKind::okIndirect) throw EPdfInvalidValue("TPdfDictionaryElement");
  // The new element is built before the old one is removed, so a null value throws while the
  // dictionary is still unchanged.
  auto element = std::make_unique<TPdfDictionaryElement>(std::string(Key), std::move(Value), Hidden);
  RemoveItem(Key);
  FElements.push_back(std::move(element));
}

void TMavaPDFDictionary::AddItem(std::string_view Key, const TMavaPDFObject& Indirect, bool Hidden) {
  AddItem(Key, ReferenceTo(Indirect), Hidden);
}

void TMavaPDFDictionary::AddNameItem(std::string_view Key, std::string_view Name) {
  AddItem(Key, std::make_unique<TPdfName>(std::string(Name)));
}

void TMavaPDFDictionary::AddNumberItem(std::string_view Key, std::int32_t Value) {
  AddItem(Key, std::make_unique<TPdfNumber>(Value));
}

void TMavaPDFDictionary::AddStringItem(std::string_view Key, std::string_view Text) {
  AddItem(Key, std::make_unique<TPdfText>(std::string(Text)));
}

void TMavaPDFDictionary::AddRealItem(std::string_view Key, double Value) {
  AddItem(Key, std::make_unique<TPdfReal>(Value));
}

// Hidden elements are found too. The typed getters cast this result and therefore give nullptr
// both for a missing key and for a value of another type.
TMavaPDFObject* TMavaPDFDictionary::ValueByName(std::string_view Key) const {
  for (const auto& e : FElements)
    if (e->Key.Value == Key) return Resolve(e->Value.get(), FManager);
  return nullptr;
}

void TMavaPDFDictionary::RemoveItem(std::string_view Key) {
  for (auto it = FElements.begin(); it != FElements.end(); ++it)
    if ((*it)->Key.Value == Key) {
      FElements.erase(it);
      return;
    }
}

std::string TMavaPDFDictionary::TypeOf() const {
  const TPdfName* n = NameByName("Type");
  return n ? n->Value : std::string();
}

// Keys write their own slash, and a space follows only before values that need one: a name and a
// number give "<</Type/Page/Count 3>>".
void TMavaPDFDictionary::InternalWrite(TMavaPDFWrite& W) const {
  W.AddString("<<");
  for (const auto& e : FElements) {
    if (e->Hidden) continue;
    e->Key.WriteToStream(W);
    if (!e->Value->StartsWithDelimiter()) W.AddChar(' ');
    e->Value->WriteToStream(W);
  }
  W.AddString(">>");
}

// ---- streams -------------------------------------------------------------

TPdfStream::TPdfStream(const TMavaPDFObjectMgr* Manager, std::uint8_t Compression, int CodePage)
    : FAttributes(Manager), FContent(std::make_unique<THeapMemoryStream>()),
      FWriter(std::make_unique<TMavaPDFWrite>(*FContent, CodePage)) {
  // Length is a placeholder until the stream is written. The filter array is added even without
  // compression, so that callers can put filters in it; if still empty at writing, it is removed.
  FAttributes.AddNumberItem("Length", 0);
  auto filter = std::make_unique<TMavaPDFArray>(Manager);
  if (Compression == cmFlateDecode) filter->Add(std::make_unique<TPdfName>("FlateDecode"));
  FAttributes.AddItem("Filter", std::move(filter));
}

// The manager owns the stream; the returned pointer is for filling it. The cast relies on
// AddObject returning the object it was given.
TPdfStream* TPdfStream::CreateRegistered(TMavaPDFObjectMgr& Manager, std::uint8_t Compression, int CodePage) {
  return static_cast<TPdfStream*>(Manager.AddObject(std::make_unique<TPdfStream>(&Manager, Compression, CodePage)));
}

void TPdfStream::InternalWrite(TMavaPDFWrite& W) const {
  // Bytes still in the writer's buffer must reach the content before its address and size are
  // taken.
  FWriter->Flush();
  const std::uint8_t* data = FContent->Memory();
  std::size_t size = static_cast<std::size_t>(FContent->Size());
  std::vector<std::uint8_t> packed;
  TMavaPDFArray* filter = FAttributes.ArrayByName("Filter");
  if (filter && filter->FindName("FlateDecode")) {
    if (size >= 100) {
      // compressBound gives the worst-case size, so the output buffer cannot be too small.
      // compress2 then replaces packedSize with the real length, while the vector keeps its larger
      // size.
      uLongf packedSize = compressBound(static_cast<uLong>(size));
      packed.resize(packedSize);
      if (compress2(packed.data(), &packedSize, data, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK)
        throw EStreamError("TPdfStream");
      data = packed.data();
      size = packedSize;
    } else {
      filter->RemoveName("FlateDecode");
    }
  }
  // Length is the size after compression, without the line breaks around the data. For 99 bytes of
  // content it is 99 and the Flate filter is gone. Replacing the item moves Length behind the
  // other attributes.
  FAttributes.AddNumberItem("Length", static_cast<std::int32_t>(size));
  if (filter && filter->ItemCount() == 0) FAttributes.RemoveItem("Filter");
  FAttributes.WriteToStream(W);
  W.AddString("\nstream\n");
  W.AddBytes(data, size);
  W.AddString("\nendstream");
  // For uncompressed streams data points into this content, so it may be cleared only after
  // AddBytes.
  FContent->Clear();
}

// ---- dates ---------------------------------------------------------------

std::string PdfDateText(double DateTime) {
  // Outside 30 December 1899 .. 31 December 9999 there is no four-digit year.
  if (!std::isfinite(DateTime) || DateTime < 0 || DateTime >= 2958466.0) DateTime = 0;
  // Milliseconds since 30 December 1899, split into a civil date.
  const auto ms = static_cast<std::int64_t>(std::llround(DateTime * 86400000.0));
  std::int64_t days = ms / 86400000;
  std::int64_t rest = ms % 86400000;
  if (rest < 0) rest += 86400000, --days;
  const std::int64_t secs = rest / 1000;
  // Days from the civil epoch 1970-01-01 (25569 days after the start).
  const std::chrono::sys_days d{std::chrono::days{days - 25569}};
  const std::chrono::year_month_day ymd{d};
  char buf[32];
  std::snprintf(buf, sizeof buf, "D:%04d%02u%02u%02d%02d%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return buf;
}

double NowAsDateTime() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // The local calendar fields are counted as if they were a plain date, so the result carries
  // local time without a zone. tm counts years from 1900 and months from 0.
  const std::chrono::year_month_day ymd{std::chrono::year{local.tm_year + 1900},
                                        std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  const auto days = std::chrono::sys_days{ymd}.time_since_epoch().count() + 25569;
  return static_cast<double>(days) + (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}
