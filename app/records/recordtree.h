#pragma once
// The record database as the record dialog shows it: the folders under the
// work folder with their record files, as a tree of named nodes, and the
// placing of a record (area, borehole, record name) in it.
//
// Kept apart from the tree widget so that it is built and searched without
// a window; the dialog draws the widget from it.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Node pictures: a record file, the top folder, an area, a borehole; every
// deeper folder takes one more than its parent.
inline constexpr int kImageRecord = 0;
inline constexpr int kImageTop = 1;
inline constexpr int kImageArea = 2;
inline constexpr int kImageBorehole = 3;

struct RecordNode {
    std::string text;
    int image = kImageRecord;
    RecordNode* parent = nullptr;
    std::vector<std::unique_ptr<RecordNode>> children;
};

// Nodes are kept sorted by text at every level, as the dialog shows them.
class RecordTree {
  public:
    const std::vector<std::unique_ptr<RecordNode>>& Roots() const { return roots_; }
    // Adds a node under parent (at the top level when parent is null), in its
    // sorted place after any node of the same text.
    RecordNode* Add(RecordNode* parent, std::string text, int image);
    void Clear() { roots_.clear(); }
    // The first node in depth-first order (what the widget shows first).
    RecordNode* First() const { return roots_.empty() ? nullptr : roots_.front().get(); }
    // Every node in depth-first order.
    std::vector<RecordNode*> DepthFirst() const;

  private:
    std::vector<std::unique_ptr<RecordNode>> roots_;
};

// Adds the contents of folder under node (the top level when null). Folders
// named "Колибровки", "Calibration", "Калибровки" and "Поверки" are left out;
// files are shown when their name contains ".dev", ".las" or ".dat" in any
// letter case. At the top level the first folder becomes the root and
// everything listed after it goes under it. Entries are taken in name order
// so the tree does not depend on the order the file system lists them in;
// links to folders are not followed, so a loop of links ends. Returns false
// when the folder could not be listed.
bool FillRecordTree(const std::filesystem::path& folder, RecordTree& tree, RecordNode* node);

// Nodes a place was found at: the first folder node named as the area (any
// folder when the area is empty) that holds the borehole, else the first
// such node; the first child folder named as the borehole (the first child
// folder when it is empty); the record file node named as the record.
struct PlaceMatch {
    RecordNode* area = nullptr;
    RecordNode* borehole = nullptr;
    RecordNode* record = nullptr;
};
PlaceMatch FindRecordPlace(const RecordTree& tree, const std::string& area,
                           const std::string& borehole, const std::string& record);

// The record's path in the database: dataFolder/"База"/area/borehole/record,
// the empty names left out.
std::filesystem::path RecordPlacePath(const std::filesystem::path& dataFolder,
                                      const std::string& area, const std::string& borehole,
                                      const std::string& record);
// The area and borehole of a file lying in dataFolder/"База"/area/borehole;
// both empty for a file anywhere else.
std::pair<std::string, std::string> RecordPlaceOfFile(const std::filesystem::path& dataFolder,
                                                      const std::filesystem::path& file);

// Makes the folders of a new place and adds its nodes to the tree: the
// record under a found borehole; the borehole and the record under a found
// area; else area, borehole and record under the first node of the tree.
// Empty names add no node. Returns the folder that could not be created,
// empty on success.
std::filesystem::path PlaceNewRecord(RecordTree& tree, const PlaceMatch& match,
                                     const std::filesystem::path& dataFolder,
                                     const std::string& area, const std::string& borehole,
                                     const std::string& record);
