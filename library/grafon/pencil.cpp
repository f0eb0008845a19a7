/*
 * Implements pens, whose parameter block belongs to the pen: it grows on request, can be replaced
 * by a block handed in, and is freed with the pen. ParametersPencil changes a pen found by name
 * under the root.
 */
#include "grafon/pencil.h"

#include <cstring>

#include "grafon/memory.h"
#include "grafon/slang_tables.h"

bool PENCIL::isAddFunc = true;

PENCIL::PENCIL(const std::string& name, OBJ* parent) : OBJ(name, parent) {
    TypeObj(kClassName);
    if (isAddFunc) {
        RegisterPencilTable();
        isAddFunc = false;
    }
}

PENCIL::~PENCIL() { FreeBlock(); }

void* PENCIL::Block(unsigned int size) {
    if (size > blockSize_) {
        void* grown = mem_alloc(size);
        // Copies just the old size; the bytes beyond it stay zero from mem_alloc. Pointers to the
        // old block are invalid afterwards.
        if (block_) std::memcpy(grown, block_, blockSize_);
        mem_free(block_);
        block_ = grown;
        blockSize_ = size;
    }
    return block_;
}

void PENCIL::Block(void* block, unsigned int size) {
    // Handing back the current block must not free it.
    if (block == block_) return;
    FreeBlock();
    block_ = block;
    blockSize_ = block ? size : 0;
}

void PENCIL::FreeBlock() {
    mem_free(block_);
    block_ = nullptr;
    blockSize_ = 0;
}

PENCIL* new_PENCIL(const std::string& name, OBJ* parent) { return new PENCIL(name, parent); }

void delete_PENCIL(PENCIL* pen) { delete pen; }

void Objpencil(const std::string& name) { new PENCIL(name, nullptr); }

void ParametersPencil(const std::string& pen, const char* key, const void* value) {
    PENCIL* p = FindNamedAs<PENCIL>(pen);
    if (!p || !key || !value) return;
    int32_t v;
    // Copied bytewise, so value need not be aligned for an int32.
    std::memcpy(&v, value, sizeof v);
    if (std::strcmp(key, "COLOR") == 0)
        p->COLOR = v;
    else if (std::strcmp(key, "WIDTH") == 0)
        p->WIDTH = v;
    else if (std::strcmp(key, "STYLE") == 0)
        p->STYLE = v;
}
