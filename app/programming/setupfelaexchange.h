#pragma once
// The ФЕЛ-А set-up block on its way into and out of the instrument. Read:
// 't' and its 14 bytes, 8N1 with RTS/CTS on. Write: 8N1 with the USB
// adapter's handshake; 'T', then each byte of the block alone with a pause
// after it (the instrument takes them one at a time), one acknowledgement
// byte (its value means nothing), then 't' and a comparison. The port is
// opened only when closed and closed afterwards (defectoscopeport.h).

#include "programming/defectoscopeport.h"
#include "programming/setupfelamodel.h"

class ProgressChannel;

inline constexpr uint8_t kFelaReadCommand = 't';
inline constexpr uint8_t kFelaWriteCommand = 'T';
inline constexpr uint8_t kFelaReadHandshake = 1;

struct FelaExchangeTimings {
    int readCommandMs = 1000;
    int readReplyMs = 2000;
    int writeCommandMs = 500;
    int byteWriteMs = 100;
    int bytePauseMs = 100;  // after each block byte
    int ackMs = 1000;
    int verifyCommandMs = 100;
    int verifyReplyMs = 1000;
};
// Settable for tests.
FelaExchangeTimings& FelaTimings();

// block changes only when all 14 bytes came.
DefectoscopeExchangeResult ReadFelaSetup(FelaSetupBlock& block,
                                         ProgressChannel* progress = nullptr);
// Done only when the 14 bytes read back equal the block.
DefectoscopeExchangeResult WriteFelaSetup(const FelaSetupBlock& block,
                                          ProgressChannel* progress = nullptr);
