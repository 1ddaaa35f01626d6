// The date-order test (-T): reads the statistics file, never writes it.
#pragma once

#include <string>

#include "maint/messages.h"
#include "maint/switches.h"
#include "platform/env.h"

namespace orven {

// RESULT_OK when every record has a valid date, none before
// settings.earliest_date, none after today and none before the record in
// front of it; RESULT_DATE_ORDER at the first record that breaks this;
// RESULT_FILE_ERROR when the file cannot be opened, sized or read, or ends
// inside a record (records before that point are still checked first).
// Every result but RESULT_OK is explained in one line of `messages`: the
// record that breaks the order and why, or the failure.
int test_date_order(Env& env, const ToolSettings& settings, const std::string& stat_name,
                    Messages& messages);

}  // namespace orven
