#pragma once
// An assembler's records as the verdict holds them, from either assembler:
// Velmora's own (assembler/) and DSM51ASS through its listing.

#include <vector>

#include "assembler/assembler.h"
#include "dsm51ass/listing_reader.h"
#include "verdict/verdict_record.h"

TVerdictRecord RecordOf(const TAsmRecord& record);
TVerdictRecord RecordOf(const TListingRecord& record);
std::vector<TVerdictRecord> RecordsOf(const std::vector<TAsmRecord>& records);
std::vector<TVerdictRecord> RecordsOf(const std::vector<TListingRecord>& records);
