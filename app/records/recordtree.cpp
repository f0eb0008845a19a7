/*
 * Builds a sorted tree from a folder on disk, finds where an area, a borehole and a record sit in
 * it, and adds the nodes of a new place. The tree owns its nodes and the searches hand out plain
 * pointers to them, good until the tree is cleared. A match from FindRecordPlace goes back into
 * PlaceNewRecord, which reads from it the levels that still need a node. The image number tells
 * records (0) from folders, so the searches never touch the disk.
 */
#include "records/recordtree.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include "base/recordnames.h"

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 4> kHiddenFolders = {"Колибровки", "Calibration",
                                                            "Калибровки", "Поверки"};
// In any letter case: a record saved as "x.Dev" is found again.
constexpr std::array<std::string_view, 3> kRecordMarks = {".dev", ".las", ".dat"};

// The mark may stand anywhere in the name, so "x.dev.bak" is shown as well.
bool IsShownFile(std::string_view name) {
    return std::any_of(kRecordMarks.begin(), kRecordMarks.end(),
                       [&](std::string_view m) { return ContainsNoCase(name, m); });
}

// Compares the whole name in its exact case, unlike the file marks: a folder "calibration" is not
// hidden.
bool IsHiddenFolder(std::string_view name) {
    return name == "." || name == ".." ||
           std::find(kHiddenFolders.begin(), kHiddenFolders.end(), name) != kHiddenFolders.end();
}

// A node goes in before its children, so a search that takes the first match prefers the outer
// folder.
void CollectDepthFirst(const std::vector<std::unique_ptr<RecordNode>>& nodes,
                       std::vector<RecordNode*>& out) {
    for (const auto& n : nodes) {
        out.push_back(n.get());
        CollectDepthFirst(n->children, out);
    }
}

// An empty text matches the first child folder when folder is true and nothing when it is false.
RecordNode* FindChild(const RecordNode* parent, const std::string& text, bool folder) {
    for (const auto& c : parent->children) {
        bool isFolder = c->image != kImageRecord;
        if (isFolder != folder) continue;
        if (text.empty() ? folder : c->text == text) return c.get();
    }
    return nullptr;
}

}  // namespace

// The returned pointer stays good while siblings are added: a growing level moves the unique_ptrs,
// not the nodes they own.
RecordNode* RecordTree::Add(RecordNode* parent, std::string text, int image) {
    auto& level = parent ? parent->children : roots_;
    auto node = std::make_unique<RecordNode>();
    node->text = std::move(text);
    node->image = image;
    node->parent = parent;
    auto at = std::upper_bound(level.begin(), level.end(), node->text,
                               [](const std::string& t, const auto& n) { return t < n->text; });
    return level.insert(at, std::move(node))->get();
}

std::vector<RecordNode*> RecordTree::DepthFirst() const {
    std::vector<RecordNode*> out;
    CollectDepthFirst(roots_, out);
    return out;
}

bool FillRecordTree(const fs::path& folder, RecordTree& tree, RecordNode* node) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    std::vector<fs::directory_entry> entries;
    // If the listing breaks off midway, the entries read so far are still shown and the result is
    // still true; only a folder that cannot be opened gives false.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        entries.push_back(*it);
    }
    // The order decides which folder becomes the root: with "A" and "B" at the top level, "A" is
    // the root and "B" goes under it.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename().native() < b.path().filename().native();
    });
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        std::error_code statError;
        // Looks at the link itself, so a link to a folder is no directory here and faces the file
        // name test instead.
        fs::file_status status = entry.symlink_status(statError);
        if (statError) continue;
        if (fs::is_directory(status)) {
            if (IsHiddenFolder(name)) continue;
            RecordNode* added =
                node ? tree.Add(node, name, node->image + 1) : tree.Add(nullptr, name, kImageTop);
            // Only later entries move under the new root; files whose names sort before it stay
            // beside it at the top level.
            if (!node) node = added;
            // The result is not used: a subfolder that cannot be listed stays in the tree without
            // children.
            FillRecordTree(entry.path(), tree, added);
        } else if (IsShownFile(name)) {
            tree.Add(node, name, kImageRecord);
        }
    }
    return true;
}

PlaceMatch FindRecordPlace(const RecordTree& tree, const std::string& area,
                           const std::string& borehole, const std::string& record) {
    PlaceMatch first;
    for (RecordNode* n : tree.DepthFirst()) {
        if (n->image == kImageRecord) continue;
        if (!area.empty() && n->text != area) continue;
        PlaceMatch m{n, FindChild(n, borehole, true), nullptr};
        if (!m.borehole) {
            // Remembers the first area without the borehole but keeps looking, since a later
            // folder of the same name may hold it.
            if (!first.area) first = m;
            continue;
        }
        if (!record.empty()) m.record = FindChild(m.borehole, record, false);
        return m;
    }
    return first;
}

fs::path RecordPlacePath(const fs::path& dataFolder, const std::string& area,
                         const std::string& borehole, const std::string& record) {
    fs::path path = dataFolder / "База";
    for (const std::string* piece : {&area, &borehole, &record})
        if (!piece->empty()) path /= *piece;
    return path;
}

std::pair<std::string, std::string> RecordPlaceOfFile(const fs::path& dataFolder,
                                                      const fs::path& file) {
    std::error_code ec;
    // Both paths are brought to one form, with links and ".." resolved, before they are compared;
    // the file itself need not exist.
    const fs::path base = fs::weakly_canonical(dataFolder / "База", ec);
    const fs::path at = fs::weakly_canonical(file, ec);
    if (ec) return {};
    const fs::path relative = at.lexically_relative(base);
    std::vector<std::string> pieces;
    for (const fs::path& piece : relative) pieces.push_back(piece.string());
    // Exactly area, borehole and file: "A/12/x.dev" gives {"A", "12"}, while "A/x.dev" or a file
    // one folder deeper gives empty names.
    if (pieces.size() != 3 || pieces[0] == ".." || pieces[0] == ".") return {};
    return {pieces[0], pieces[1]};
}

fs::path PlaceNewRecord(RecordTree& tree, const PlaceMatch& match, const fs::path& dataFolder,
                        const std::string& area, const std::string& borehole,
                        const std::string& record) {
    fs::path folder = RecordPlacePath(dataFolder, area, borehole, "");
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Leaves before any node is added, so a failure does not change the tree.
    if (ec || !fs::is_directory(folder)) return folder;

    // An empty name returns the parent itself, so the next level hangs there: with no borehole
    // name the record goes straight under the area.
    auto add = [&tree](RecordNode* parent, const std::string& text, int image) {
        return text.empty() ? parent : tree.Add(parent, text, image);
    };
    RecordNode* parent = match.borehole;
    if (!parent && match.area) {
        parent = add(match.area, borehole, kImageBorehole);
    } else if (!parent) {
        // In an empty tree First() is null and the area becomes a top-level node.
        parent = add(tree.First(), area, kImageArea);
        parent = add(parent, borehole, kImageBorehole);
    }
    add(parent, record, kImageRecord);
    return {};
}
