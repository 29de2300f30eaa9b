// The kinds of event the bench's journal holds, shared by the local file's
// schema (a trigger per kind puts each event into the journal in the same
// transaction) and the forwarder (which reads each event's row as the JSON
// the shop record's server takes). Each row's fields are set once, so an
// event read later is the event as it happened.
#pragma once

struct JournalledEvent {
  const char* name;       // the journal's kind, one per table and moment
  const char* kind;       // the server's
  const char* table;
  const char* setColumn;  // the column whose first setting is the event; nullptr: the row's insertion
  const char* fields;     // json_object's pairs, of the row's columns
};

inline constexpr JournalledEvent kJournalledEvents[] = {
    {"visit", "visit", "visit", nullptr,
     "'visit',id,'serial',hex(serial),'model_code',hex(model_code),'model_number',model_number,"
     "'model_description',model_description,'software_version',software_version,'variant',variant,"
     "'program',program,'program_version',program_version,'host',host,'login',login,'at',started"},
    {"visit_end", "visit_end", "visit", "ended", "'visit',id,'at',ended"},
    {"read", "read", "block_read", nullptr,
     "'visit',visit,'at',at,'address',address,'bytes',hex(bytes),'checksum_ok',"
     "json(CASE WHEN checksum_ok IS NULL THEN 'null' WHEN checksum_ok THEN 'true' ELSE 'false' END)"},
    {"write", "write", "block_write", nullptr,
     "'visit',visit,'ref',id,'at',at,'address',address,'bytes',hex(before),'written',hex(written),'file',archive"},
    {"write_outcome", "write_outcome", "block_write", "result",
     "'visit',visit,'ref',id,'result',result,'read_back',read_back,'at',finished"},
    {"told", "told", "block_write", "told_in", "'visit',told_in,'ref',id"},
    {"told_remote", "told", "told_remote", nullptr, "'visit',visit,'ref',write,'ref_bench',bench"},
    {"keying_on", "keying_on", "keying", nullptr, "'visit',visit,'ref',id,'at',keyed_on"},
    {"keying_off", "keying_off", "keying", "keyed_off", "'visit',visit,'ref',id,'at',keyed_off,'duration_ms',duration_ms"},
    {"archive", "archive", "archive", nullptr, "'visit',visit,'at',at,'file',file,'sha256',sha256,'address',address"},
    {"restore", "restore", "restore", nullptr,
     "'visit',visit,'at',at,'file',file,'sha256',sha256,'address',address,'result',outcome"},
    {"mismatch", "mismatch", "checksum_mismatch", nullptr,
     "'visit',visit,'at',at,'address',address,'bytes',hex(bytes),'checksum',checksum"},
    // Its steps are committed with it: read with it.
    {"alignment", "alignment", "alignment", nullptr,
     "'visit',visit,'at',at,'name',name,'unit',unit,'target',target,'tolerance',tolerance,"
     "'as_found_value',as_found_value,'as_left_value',as_left_value,'as_found_measured',as_found_measured,"
     "'as_left_measured',as_left_measured,'passed',passed,'outcome',outcome,'instrument',instrument,"
     "'calibration_due',calibration_due,'keyed_s',keyed_s,'steps',json((SELECT json_group_array(json_object("
     "'pass',s.pass,'value',s.value,'measured',s.measured,'keyed_s',s.keyed_s)) FROM alignment_step s"
     " WHERE s.alignment = alignment.id))"},
};
