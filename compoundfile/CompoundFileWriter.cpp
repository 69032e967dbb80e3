// Writes the compound file (version 3: 512-byte sectors, streams under 4096
// bytes in the mini stream) by hand: libgsf's writer can set a storage's class
// id but not its state bits or timestamps, and it orders the directory its own
// way, so an embedded object or a form storage would lose what tells Excel what
// it is. The layout: the large streams, the mini stream, the mini stream's
// allocation table, the directory, then the allocation table and its overflow
// (DIFAT) sectors.
#include "compoundfile/CompoundFile.h"
#include "compoundfile/CompoundFileFormat.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <span>

#include <sys/uio.h>

namespace jizdomat::biff {

namespace {

using namespace cfb;

constexpr std::size_t kMiniSectorSize = 64;
constexpr std::size_t kMiniStreamCutoff = 4096;
constexpr std::size_t kIdsPerSector = kSectorSize / 4;

constexpr std::uint8_t kBlack = 1;

constexpr std::uint8_t kZeros[kSectorSize] = {};  // a stream's last sector filled up

// One directory entry on its way out.
struct Node {
    std::u16string name;
    EntryType type = kStream;
    std::vector<std::span<const std::uint8_t>> data;  // a stream's bytes, in pieces
    std::size_t size = 0;
    const EntryFacts* facts = nullptr;
    std::size_t parent = 0;
    std::vector<std::uint32_t> children;
    std::uint32_t left = kNoEntry;
    std::uint32_t right = kNoEntry;
    std::uint32_t child = kNoEntry;
    std::uint32_t start = kEndOfChain;
};

std::u16string Utf16Name(const std::string& name)
{
    glong length = 0;
    std::unique_ptr<gunichar2, decltype(&g_free)> units(
        g_utf8_to_utf16(name.c_str(), static_cast<glong>(name.size()), nullptr, &length, nullptr), g_free);
    if (!units || length > 31) {
        throw CompoundFileError(CompoundFileFault::EntryNameUnwritable, name);
    }
    return std::u16string(reinterpret_cast<const char16_t*>(units.get()), static_cast<std::size_t>(length));
}

void Add(std::vector<Node>& nodes, std::size_t parent, const std::string& name, bool storage,
         std::span<const std::uint8_t> data, const EntryFacts& facts)
{
    Node node;
    node.name = Utf16Name(name);
    node.type = storage ? kStorage : kStream;
    if (!data.empty()) {
        node.data.push_back(data);
    }
    node.size = data.size();
    node.facts = &facts;
    node.parent = parent;
    nodes.push_back(std::move(node));
}

void AddChildren(std::vector<Node>& nodes, std::size_t parent, const std::vector<CompoundEntry>& entries)
{
    for (const CompoundEntry& entry : entries) {
        Add(nodes, parent, entry.name, entry.isStorage, entry.data, entry.facts);
        AddChildren(nodes, nodes.size() - 1, entry.children);
    }
}

char16_t Upper(char16_t unit)
{
    return static_cast<char16_t>(unit < 0xD800 || unit > 0xDFFF ? g_unichar_toupper(unit) : unit);
}

// The order of siblings in the directory tree: shorter names first, then by
// the names' upper case, unit by unit.
bool SiblingBefore(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) {
            return Upper(a[i]) < Upper(b[i]);
        }
    }
    return false;
}

// Links the sorted siblings [begin, end) into a balanced binary tree; gives its root.
// Every node is black, which readers accept.
std::uint32_t LinkTree(std::vector<Node>& nodes, const std::vector<std::uint32_t>& sorted, std::size_t begin,
                       std::size_t end)
{
    if (begin >= end) {
        return kNoEntry;
    }
    const std::size_t middle = begin + (end - begin) / 2;
    Node& node = nodes[sorted[middle]];
    node.left = LinkTree(nodes, sorted, begin, middle);
    node.right = LinkTree(nodes, sorted, middle + 1, end);
    return sorted[middle];
}

// The file's sectors as a list of pieces, each in whole sectors; the pieces'
// bytes are not copied but written out from where they lie.
class SectorPlan {
public:
    // Adds the `size` bytes of `pieces` (which must stay until WriteTo) in
    // sectors chained in the allocation table; gives the first sector.
    std::uint32_t AppendChain(const std::vector<std::span<const std::uint8_t>>& pieces, std::size_t size)
    {
        if (size == 0) {
            return kEndOfChain;
        }
        const auto first = static_cast<std::uint32_t>(fat_.size());
        const std::size_t count = (size + kSectorSize - 1) / kSectorSize;
        for (std::size_t i = 0; i < count; ++i) {
            fat_.push_back(i + 1 < count ? first + static_cast<std::uint32_t>(i) + 1 : kEndOfChain);
        }
        for (const std::span<const std::uint8_t> piece : pieces) {
            if (!piece.empty()) {
                pieces_.push_back(piece);
            }
        }
        pieces_.push_back(std::span<const std::uint8_t>(kZeros, (kSectorSize - size % kSectorSize) % kSectorSize));
        return first;
    }

    std::uint32_t AppendChain(std::span<const std::uint8_t> data)
    {
        return AppendChain(std::vector<std::span<const std::uint8_t>>{data}, data.size());
    }

    // Adds the allocation table and its DIFAT sectors and makes the header.
    void Finish(std::uint32_t directoryStart, std::uint32_t miniFatStart, std::uint32_t miniFatSectors)
    {
        const std::size_t dataSectors = fat_.size();
        std::size_t fatSectors = 0;
        std::size_t difatSectors = 0;
        for (;;) {
            difatSectors = fatSectors > kHeaderFatEntries
                               ? (fatSectors - kHeaderFatEntries + kIdsPerSector - 2) / (kIdsPerSector - 1)
                               : 0;
            const std::size_t needed = (dataSectors + fatSectors + difatSectors + kIdsPerSector - 1) / kIdsPerSector;
            if (needed <= fatSectors) {
                break;
            }
            fatSectors = needed;
        }
        std::vector<std::uint32_t> fatIds;
        for (std::size_t i = 0; i < fatSectors; ++i) {
            fatIds.push_back(static_cast<std::uint32_t>(fat_.size()));
            fat_.push_back(kFatSector);
        }
        const auto firstDifat = static_cast<std::uint32_t>(fat_.size());
        for (std::size_t i = 0; i < difatSectors; ++i) {
            fat_.push_back(kDifatSector);
        }
        fat_.resize(fatSectors * kIdsPerSector, kFree);

        for (const std::uint32_t id : fat_) {
            PutU32(tables_, id);
        }
        for (std::size_t i = 0; i < difatSectors; ++i) {
            for (std::size_t k = 0; k < kIdsPerSector - 1; ++k) {
                const std::size_t at = kHeaderFatEntries + i * (kIdsPerSector - 1) + k;
                PutU32(tables_, at < fatIds.size() ? fatIds[at] : kFree);
            }
            PutU32(tables_, i + 1 < difatSectors ? firstDifat + static_cast<std::uint32_t>(i) + 1 : kEndOfChain);
        }

        header_.assign(kSignature, kSignature + sizeof kSignature);
        header_.resize(24, 0);    // header class id: zero
        PutU16(header_, 0x003E);  // minor version
        PutU16(header_, 0x0003);  // major version 3
        PutU16(header_, 0xFFFE);  // little-endian
        PutU16(header_, 9);       // 512-byte sectors
        PutU16(header_, 6);       // 64-byte mini sectors
        header_.resize(header_.size() + 6, 0);
        PutU32(header_, 0);  // directory sector count: 0 in version 3
        PutU32(header_, static_cast<std::uint32_t>(fatSectors));
        PutU32(header_, directoryStart);
        PutU32(header_, 0);  // transaction signature
        PutU32(header_, kMiniStreamCutoff);
        PutU32(header_, miniFatStart);
        PutU32(header_, miniFatSectors);
        PutU32(header_, difatSectors > 0 ? firstDifat : kEndOfChain);
        PutU32(header_, static_cast<std::uint32_t>(difatSectors));
        for (std::size_t i = 0; i < kHeaderFatEntries; ++i) {
            PutU32(header_, i < fatIds.size() ? fatIds[i] : kFree);
        }
    }

    // In one pass: every piece from where it lies, in as few system calls as
    // the system takes pieces at once.
    void WriteTo(std::FILE* out) const
    {
        std::vector<iovec> pieces;
        pieces.reserve(pieces_.size() + 2);
        const auto add = [&pieces](std::span<const std::uint8_t> piece) {
            if (!piece.empty()) {
                pieces.push_back(iovec{const_cast<std::uint8_t*>(piece.data()), piece.size()});
            }
        };
        add(header_);
        for (const std::span<const std::uint8_t> piece : pieces_) {
            add(piece);
        }
        add(tables_);
        if (std::fflush(out) != 0) {
            throw CompoundFileError(CompoundFileFault::CannotWrite, errno);
        }
        const int fd = fileno(out);
        for (std::size_t next = 0; next < pieces.size();) {
            const std::size_t batch = std::min<std::size_t>(pieces.size() - next, IOV_MAX);
            const ssize_t written = writev(fd, pieces.data() + next, static_cast<int>(batch));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                throw CompoundFileError(CompoundFileFault::CannotWrite, written < 0 ? errno : EIO);
            }
            // Past the pieces written whole; a piece written in part goes on where it stopped.
            auto left = static_cast<std::size_t>(written);
            while (next < pieces.size() && left >= pieces[next].iov_len) {
                left -= pieces[next].iov_len;
                ++next;
            }
            if (left > 0) {
                pieces[next].iov_base = static_cast<std::uint8_t*>(pieces[next].iov_base) + left;
                pieces[next].iov_len -= left;
            }
        }
    }

private:
    std::vector<std::span<const std::uint8_t>> pieces_;
    std::vector<std::uint32_t> fat_;
    Bytes header_;  // one sector
    Bytes tables_;  // the allocation table's sectors, then the DIFAT sectors
};

Bytes DirectoryEntryBytes(const Node& node, std::uint64_t size)
{
    Bytes entry;
    for (const char16_t unit : node.name) {
        PutU16(entry, unit);
    }
    entry.resize(64, 0);
    PutU16(entry, static_cast<std::uint16_t>(node.name.empty() ? 0 : 2 * (node.name.size() + 1)));
    PutU8(entry, node.type);
    PutU8(entry, node.type != 0 ? kBlack : 0);
    PutU32(entry, node.left);
    PutU32(entry, node.right);
    PutU32(entry, node.child);
    const EntryFacts facts = node.facts != nullptr ? *node.facts : EntryFacts{};
    entry.insert(entry.end(), facts.classId.begin(), facts.classId.end());
    PutU32(entry, facts.stateBits);
    PutU32(entry, static_cast<std::uint32_t>(facts.created));
    PutU32(entry, static_cast<std::uint32_t>(facts.created >> 32));
    PutU32(entry, static_cast<std::uint32_t>(facts.modified));
    PutU32(entry, static_cast<std::uint32_t>(facts.modified >> 32));
    PutU32(entry, node.type == kStorage ? 0 : node.start);
    PutU32(entry, static_cast<std::uint32_t>(size));
    PutU32(entry, 0);
    return entry;
}

// The entries in the order of the directory they came from (entries new to it
// last, in the order met); the root first, each entry's parent renumbered.
std::vector<Node> NodesInPlace(const CompoundFile& file, const std::vector<std::span<const std::uint8_t>>& workbook)
{
    std::vector<Node> nodes;
    Node root;
    root.name = u"Root Entry";
    root.type = kRoot;
    root.facts = &file.root;
    nodes.push_back(std::move(root));
    Add(nodes, 0, file.workbookName, false, {}, file.workbookFacts);
    for (const std::span<const std::uint8_t> piece : workbook) {
        if (!piece.empty()) {
            nodes.back().data.push_back(piece);
            nodes.back().size += piece.size();
        }
    }
    AddChildren(nodes, 0, file.others);
    std::vector<std::size_t> order(nodes.size() - 1);
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i + 1;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&nodes](std::size_t a, std::size_t b) { return nodes[a].facts->place < nodes[b].facts->place; });
    std::vector<std::uint32_t> newIndex(nodes.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) {
        newIndex[order[i]] = static_cast<std::uint32_t>(i + 1);
    }
    std::vector<Node> placed;
    placed.reserve(nodes.size());
    placed.push_back(std::move(nodes[0]));
    for (const std::size_t at : order) {
        Node node = std::move(nodes[at]);
        node.parent = newIndex[node.parent];
        placed.push_back(std::move(node));
    }
    return placed;
}

// Gives every storage the tree of its children; two siblings of one name are refused.
void LinkStorages(std::vector<Node>& placed)
{
    for (std::size_t i = 1; i < placed.size(); ++i) {
        placed[placed[i].parent].children.push_back(static_cast<std::uint32_t>(i));
    }
    for (Node& storage : placed) {
        std::vector<std::uint32_t> sorted = storage.children;
        std::sort(sorted.begin(), sorted.end(), [&placed](std::uint32_t a, std::uint32_t b) {
            return SiblingBefore(placed[a].name, placed[b].name);
        });
        for (std::size_t i = 1; i < sorted.size(); ++i) {
            if (!SiblingBefore(placed[sorted[i - 1]].name, placed[sorted[i]].name)) {
                throw CompoundFileError(CompoundFileFault::DuplicateEntryName);
            }
        }
        storage.child = LinkTree(placed, sorted, 0, sorted.size());
    }
}

// The small streams' bytes and their allocation table, which the plan writes from here.
struct MiniStream {
    Bytes bytes;
    Bytes fat;
    std::uint32_t fatStart = kEndOfChain;
    std::uint32_t fatSectors = 0;
};

// Large streams in sectors of their own, small ones in the mini stream, which
// follows them in the plan with its allocation table.
void PlaceStreams(std::vector<Node>& placed, SectorPlan& plan, MiniStream& mini)
{
    std::vector<std::uint32_t> miniFat;
    for (Node& node : placed) {
        if (node.type != kStream || node.size == 0) {
            continue;
        }
        if (node.size >= kMiniStreamCutoff) {
            node.start = plan.AppendChain(node.data, node.size);
            continue;
        }
        node.start = static_cast<std::uint32_t>(miniFat.size());
        const std::size_t count = (node.size + kMiniSectorSize - 1) / kMiniSectorSize;
        for (std::size_t i = 0; i < count; ++i) {
            miniFat.push_back(i + 1 < count ? node.start + static_cast<std::uint32_t>(i) + 1 : kEndOfChain);
        }
        for (const std::span<const std::uint8_t> piece : node.data) {
            mini.bytes.insert(mini.bytes.end(), piece.begin(), piece.end());
        }
        mini.bytes.resize(miniFat.size() * kMiniSectorSize, 0);
    }
    placed[0].start = plan.AppendChain(mini.bytes);
    for (const std::uint32_t id : miniFat) {
        PutU32(mini.fat, id);
    }
    while (mini.fat.size() % kSectorSize != 0) {
        PutU32(mini.fat, kFree);
    }
    mini.fatStart = plan.AppendChain(mini.fat);
    mini.fatSectors = static_cast<std::uint32_t>((mini.fat.size() + kSectorSize - 1) / kSectorSize);
}

// The directory's entries, filled up to a whole sector with unused ones.
Bytes DirectoryBytes(const std::vector<Node>& placed, std::size_t miniStreamSize)
{
    Bytes directory;
    for (const Node& node : placed) {
        const std::uint64_t size = node.type == kRoot ? miniStreamSize : node.size;
        const Bytes entry = DirectoryEntryBytes(node, size);
        directory.insert(directory.end(), entry.begin(), entry.end());
    }
    while (directory.size() % kSectorSize != 0) {
        Node unused;
        unused.type = static_cast<EntryType>(0);
        unused.start = 0;
        const Bytes entry = DirectoryEntryBytes(unused, 0);
        directory.insert(directory.end(), entry.begin(), entry.end());
    }
    return directory;
}

}  // namespace

void WriteCompoundFile(const CompoundFile& file, std::FILE* out)
{
    WriteCompoundFile(file, {file.workbook}, out);
}

void WriteCompoundFile(const CompoundFile& file, const std::vector<std::span<const std::uint8_t>>& workbook,
                       std::FILE* out)
{
    std::vector<Node> placed = NodesInPlace(file, workbook);
    LinkStorages(placed);
    SectorPlan plan;
    MiniStream mini;
    PlaceStreams(placed, plan, mini);
    const Bytes directory = DirectoryBytes(placed, mini.bytes.size());
    plan.Finish(plan.AppendChain(directory), mini.fatStart, mini.fatSectors);
    plan.WriteTo(out);
}

}  // namespace jizdomat::biff
