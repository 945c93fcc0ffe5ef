// Blocks of keys in a timeline text: rows × tracks copied, cut, pasted,
// deleted, shifted in time, stretched and offset, and a shot of the camera
// moved, for the preview's block keys. Each operation turns the whole text
// into its new text in one go, so that the preview writes it once and one
// undo step takes it back.
//
// What an operation keeps:
// - Every line it does not touch stays byte for byte (timeline_edit.h's
//   rules: columns, comments, blank lines, line ends).
// - A key that stays in row order keeps its line: what changes of its row,
//   value and shape is rewritten in place (the row in its old form,
//   BAR:BEAT where it was BAR:BEAT and the new row has that form; the
//   columns after it kept where the spaces allow), its trailing comment
//   stays, and the comment lines around it stay where they are.
// - A new key (pasted, or added to hold a moved shot) goes on a new line
//   after the key line before it, in that line's columns and row form,
//   with the comment it carries.
// - Where that cannot be (a key moved past keys that stay, a new key with
//   no plain key line before it), the keys that go or move are deleted and
//   the new, moved or changed ones set through setTrackKeys, and a moved
//   key's trailing comment is written after it in its old column.
// - Pasted keys carry the comments of the lines they were copied from.
// - A [camera] line moves in time, or goes, as a whole when all six camera
//   tracks are in the block (its row field rewritten); a key that a
//   shorthand writes is otherwise refused as timeline_edit.h refuses it,
//   naming the line to edit.
// Either way the new text is parsed and must hold exactly the keys planned.
// An operation on every key of the show's camera costs about a millisecond
// (docs/performance.md).
//
// Rows are whole rows; a block is `first` … `last`, both included. Tracks
// are named as in the text; a block's tracks are distinct. Failures return
// false, leave the text as it was and set `why` to one line in lower case
// without a full stop (the parse error for a text that does not compile).
//
// Portable: no OpenGL, no window, no files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One key of a copied block: its row from the block's first row, its value
// and shape as compiled, and the trailing comment of the line that wrote it
// ("# …", empty when none or when a shorthand wrote the key) with the byte
// column it stood in.
struct BlockKey {
    int32_t row;
    float value;
    int32_t shape;
    std::string comment;
    int commentColumn;
};

struct BlockTrack {
    std::string track;
    std::vector<BlockKey> keys; // rising rows
};

// A copied block: `rows` rows of one or more tracks (a block without keys
// is a block all the same: pasted, it clears its rows).
struct KeyBlock {
    int32_t rows = 0;
    std::vector<BlockTrack> tracks;
};

// The keys of `tracks` on rows first … last, as compiled (shorthands
// expanded), with their comments.
bool copyBlock(const std::string& text, const std::vector<std::string>& tracks, int32_t first, int32_t last,
               KeyBlock& block, std::string& why);

// Removes the keys of `tracks` on rows first … last.
bool deleteBlock(std::string& text, const std::vector<std::string>& tracks, int32_t first, int32_t last,
                 std::string& why);

// True when a key of track `from` means the same kind of value in track
// `into`: the same ValueKind in the show's track table, and for whole
// numbers and bits the same range ("cam.x" into "cam.rz" yes, "scene" into
// "rgbs" no). Tracks the show does not read are plain numbers.
bool sameKindOfValue(const std::string& from, const std::string& into);

// Pastes `block` with its first row at `at`: its tracks go into `into`, in
// order (as many as the block has), each of the same kind of value
// (sameKindOfValue); the keys of `into` on rows at … at + rows - 1 are
// replaced by the block's.
bool pasteBlock(std::string& text, const KeyBlock& block, const std::vector<std::string>& into, int32_t at,
                std::string& why);

// Everything at and after `from` in `tracks` moves by `rows` rows: later
// for rows > 0 (rows inserted at `from`), earlier for rows < 0, when the
// keys on rows from … from - rows - 1 go (rows removed at `from`). 0 leaves
// the text as it is.
bool shiftRows(std::string& text, const std::vector<std::string>& tracks, int32_t from, int32_t rows,
               std::string& why);

// The keys of `tracks` on rows first … last move by `by` rows; keys of those
// tracks on the rows the block lands on, and not in it, are replaced. A
// block moved before row 0 is refused.
bool moveBlock(std::string& text, const std::vector<std::string>& tracks, int32_t first, int32_t last, int32_t by,
               std::string& why);

// The keys of `tracks` on rows first … last spread over `rows` rows from
// `first`: a key at first + k goes to first + floor(k · rows / length),
// length = last - first + 1 (twice as long: every key twice as far from the
// first row; the block's last row stays inside its new rows). Growing, the keys of those tracks on the rows the block grows
// over are replaced; keys after that stay where they are. Refused when two
// keys would land on one row (shrink less), or rows < 1.
bool stretchBlock(std::string& text, const std::vector<std::string>& tracks, int32_t first, int32_t last,
                  int32_t rows, std::string& why);

// Adds offsets[i] to the value of every key of tracks[i] on rows first …
// last (offsets as many as tracks). A sum is kept to a millionth, as the
// preview's value keys keep values (0.6 - 0.845684 is written -0.245684);
// an offset of 0 changes nothing.
bool offsetBlock(std::string& text, const std::vector<std::string>& tracks, int32_t first, int32_t last,
                 const std::vector<float>& offsets, std::string& why);

// A shot of the camera: the rows between two cuts. A cut is a row on which
// at least two of the six camera tracks jump: each has a key there and a
// hold key before it with another value (a jump of one track alone, as a
// punch of "cam.z", is no cut). `last` is -1 for the shot that runs to the
// end; `first` is the lowest row any camera track keys, or 0, for the shot
// before the first cut.
struct ShotRows {
    int32_t first;
    int32_t last;
};

// The shot that holds `row`.
bool shotAt(const std::string& text, int32_t row, ShotRows& shot, std::string& why);

// The shot that holds `row` moved by `change` (cam.x … cam.rz, added to
// each key of the six camera tracks in the shot, the punches included, each
// sum kept to a millionth as offsetBlock keeps it), so
// that the whole shot follows a change flown at one of its rows. A track
// whose value crosses into or out of the shot along a segment gets the keys
// that hold it to the shot, where it has none: at the shot's first row (its
// value there, the segment's shape), at its last row (its value there, hold;
// not needed where the segment holds) and on the next cut's row (its value
// there, unchanged, the segment's shape). A track with a change of 0 is not touched. Keys that [camera] lines
// write are refused with their line.
bool moveShot(std::string& text, int32_t row, const float change[6], std::string& why);
