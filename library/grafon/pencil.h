#pragma once
// A named pen: colour (0x00BBGGRR), line style (0 draws no line, n draws the
// platform style n - 1), width in device points, and a parameter block that
// belongs to the pen's owner (a curve's draw block, a label's series name).

#include <cstdint>
#include <string>

#include "grafon/obj.h"

class PENCIL : public OBJ {
public:
    static constexpr const char* kClassName = "PENCIL";

    explicit PENCIL(const std::string& name, OBJ* parent = nullptr);
    ~PENCIL() override;

    // Set until the first pen has registered the pen functions with the
    // interpreter.
    static bool isAddFunc;

    // The parameter block, allocated with mem_alloc on first use and owned by
    // the pen; a larger request grows it (zero-filled), keeping its contents.
    void* Block(unsigned int size);
    void* Block() const { return block_; }
    // Takes over a mem_alloc block of size bytes as the parameter block,
    // freeing the one it replaces.
    void Block(void* block, unsigned int size);
    unsigned int BlockSize() const { return blockSize_; }
    void FreeBlock();

    int32_t COLOR = 0;
    int32_t STYLE = 0;
    int32_t WIDTH = 1;

private:
    void* block_ = nullptr;
    unsigned int blockSize_ = 0;
};

PENCIL* new_PENCIL(const std::string& name, OBJ* parent);
void delete_PENCIL(PENCIL* pen);
// Creates a parentless pen under the root; callers find it by name.
void Objpencil(const std::string& name);
// Stores the int32 at value into "COLOR", "WIDTH" or "STYLE" of the pen named
// pen (exact name, pens only). Unknown keys and names change nothing.
void ParametersPencil(const std::string& pen, const char* key, const void* value);
