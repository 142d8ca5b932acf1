// What a hit leaves behind, the combo chain, and the rolling score.
#include <algorithm>
#include <vector>

#include "game_test_support.h"

namespace {

using ScoringTest = GameTest;

struct HitCase {
    int16_t type;
    int16_t size;
    // With 0 here the piece fields that follow are placeholders: no slot is compared, and the
    // expected target count is 0 whatever the type.
    int pieces;
    int16_t pieceType;
    int16_t pieceSize;
    int16_t pieceVX;
    std::vector<int16_t> pieceVY; // in spawn order
    // False for type 3 and for sparks, whose hits leave combo, timer and score untouched.
    bool scores;
};

// Every hit ring moves at (-1, 1), so a type-3 copy shows that it keeps the ring's own speed.
const HitCase hitCases[] = {
    {0, 5, 4, 0, 4, -1, {-2, -1, 1, 2}, true},
    {0, 4, 4, 0, 3, -2, {-2, -1, 1, 2}, true},
    {0, 3, 4, 0, 2, -3, {-2, -1, 1, 2}, true},
    {0, 2, 5, Spark, 1, -4, {-2, -1, 0, 1, 2}, true},
    {1, 5, 4, 1, 4, 1, {-2, -1, 1, 2}, true},
    {1, 4, 4, 1, 3, 2, {-2, -1, 1, 2}, true},
    {1, 3, 4, 0, 2, 3, {-2, -1, 1, 2}, true},
    {2, 2, 0, 0, 0, 0, {}, true},
    {2, 3, 0, 0, 0, 0, {}, true},
    {2, 4, 0, 0, 0, 0, {}, true},
    {3, 2, 1, 3, 2, -1, {1}, false},
    {3, 4, 1, 3, 4, -1, {1}, false},
    {3, 5, 1, 3, 5, -1, {1}, false},
    {4, 5, 4, 4, 4, -1, {-2, -1, 1, 2}, true},
    {4, 4, 4, 4, 3, -2, {-2, -1, 1, 2}, true},
    {4, 3, 4, 3, 2, -3, {-2, -1, 1, 2}, true},
    {Spark, 1, 0, 0, 0, 0, {}, false},
};

// Pieces get faster as they get smaller. Those of type 0 fly left at size - 6, so size 5 gives -1
// and size 2 gives -4; those of type 1 fly right at 6 - size. At size 3, types 1 and 4 change kind
// and leave pieces of type 0 and type 3.
TEST_F(ScoringTest, EveryTypeAndSizeLeavesItsPiecesInOrderAtTheCentre) {
    for (const HitCase& c : hitCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " size " << c.size);
        begin(EmptyStage);
        ASSERT_EQ(spawnAt(300, 200, -1, 1, c.size, c.type), 0);
        game.ringCursor = 0; // the pieces must pass over the hit ring's own slot
        game.hitRing(0);

        EXPECT_EQ(game.ringSize[0], FreeRing);
        EXPECT_EQ(game.ringCount, c.pieces);
        for (int i = 0; i < c.pieces; ++i) {
            // The hit ring holds slot 0 until its pieces are placed, so they start at slot 1.
            // Freeing it first would put the first piece into slot 0.
            const int slot = 1 + i;
            EXPECT_EQ(game.ringType[slot], c.pieceType) << i;
            EXPECT_EQ(game.ringSize[slot], c.pieceSize) << i;
            EXPECT_EQ(game.ringX[slot], 300) << i;
            EXPECT_EQ(game.ringY[slot], 200) << i;
            EXPECT_EQ(game.ringVX[slot], c.pieceVX) << i;
            EXPECT_EQ(game.ringVY[slot], c.pieceVY[static_cast<size_t>(i)]) << i;
        }
        // Pieces can lower the number of targets: a type-4 ring breaks into types 4 and 3, neither
        // of which counts.
        const int counted = countsTowardClear(c.pieceType) ? c.pieces : 0;
        EXPECT_EQ(game.targetCount, counted);
        EXPECT_EQ(game.combo, c.scores ? 1 : 0);
        EXPECT_EQ(game.comboTimer, c.scores ? ComboFrames : 0);
        EXPECT_EQ(game.score, c.scores ? 10u : 0u);
    }
}

// The ring is replaced by a copy of itself in the next slot, so ringCount stays 1 and the size-4
// ring is now in slot 1. The chain values start non-zero to show that they are neither raised nor
// reset.
TEST_F(ScoringTest, AResistingRingLeavesTheChainAsItWas) {
    begin(EmptyStage);
    spawnAt(300, 200, -1, 1, 4, 3);
    game.combo = 2;
    game.maxCombo = 2;
    game.comboTimer = 50;
    game.score = 50;
    game.hitRing(0);
    EXPECT_EQ(game.combo, 2);
    EXPECT_EQ(game.comboTimer, 50);
    EXPECT_EQ(game.score, 50u);
    EXPECT_EQ(game.ringCount, 1);
    EXPECT_EQ(game.ringSize[1], 4);
}

// The table has 200 slots and the hit ring still holds its own while the pieces are placed. With
// 199 others there is no room at all, with 198 there is room for one piece, and with 196 for three
// of the four.
TEST_F(ScoringTest, PiecesFillOnlyTheSlotsThatAreFree) {
    struct {
        int others;
        int piecesMade;
    } const cases[] = {{199, 0}, {198, 1}, {196, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.others);
        begin(EmptyStage);
        spawnAt(300, 200, 0, 0, 3, 0);
        for (int i = 0; i < c.others; ++i) {
            // The fillers are type 3, so the search below for type 0 and size 2 finds nothing but
            // pieces.
            spawnAt(10, 10, 0, 0, 2, 3);
        }
        game.hitRing(0);
        EXPECT_EQ(game.ringCount, c.others + c.piecesMade);
        EXPECT_EQ(game.score, 10u) << "the hit scores all the same";
        int made = 0;
        for (int16_t slot = 0; slot < RingSlots; ++slot) {
            if (game.ringSize[slot] == 2 && game.ringType[slot] == 0) {
                // Pieces are placed in their usual order until the table is full, so it is the
                // last one, with speed 2, that is missing.
                EXPECT_EQ(game.ringVY[slot], std::vector<int16_t>({-2, -1, 1})[made]);
                ++made;
            }
        }
        EXPECT_EQ(made, c.piecesMade);
    }
}

// The copy needs a free slot while the old ring still holds its own. In a full table the copy is
// refused, and the old ring is removed all the same.
TEST_F(ScoringTest, AResistingRingInAFullTableIsGone) {
    begin(EmptyStage);
    spawnAt(300, 200, 0, 0, 2, 3);
    for (int i = 1; i < RingSlots; ++i) {
        spawnAt(10, 10, 0, 0, 2, 0);
    }
    game.hitRing(0);
    EXPECT_EQ(game.ringCount, RingSlots - 1);
    EXPECT_EQ(game.ringSize[0], FreeRing);
}

struct ChainCase {
    const char* name;
    // Frame numbers counted from 0. A hit happens before the score step of its own frame.
    std::vector<int> hitFrames;
    // The number of score steps to run. The cases with a late hit stop right after its frame,
    // before the chain can lapse again.
    int frames;
    int16_t combo;
    int16_t maxCombo;
    uint32_t score;
};

const ChainCase chainCases[] = {
    {"a hit 99 frames later goes on", {0, 99}, 100, 2, 2, 50},
    {"a hit 100 frames later starts again", {0, 100}, 101, 1, 1, 20},
    {"10, 40, 90", {0, 99, 198}, 199, 3, 3, 140},
    {"the chain lapses after 100 frames", {0}, 100, 0, 1, 10},
    {"the highest count outlives the chain", {0, 1, 2, 200}, 201, 1, 3, 150},
};

// Each frame handles its hits and then runs the score step, as an update does.
TEST_F(ScoringTest, HitsWithinNinetyNineFramesBuildAChain) {
    // The nth hit of a chain is worth 10 * n * n: three hits give 10 + 40 + 90 = 140. A hit in
    // frame 99 comes after 99 score steps and still continues the chain of frame 0; one in frame
    // 100 comes after 100 and starts again at 10, so that case totals 20.
    for (const ChainCase& c : chainCases) {
        SCOPED_TRACE(c.name);
        begin(EmptyStage);
        for (int frame = 0; frame < c.frames; ++frame) {
            if (std::find(c.hitFrames.begin(), c.hitFrames.end(), frame) != c.hitFrames.end()) {
                game.scoreHit();
            }
            game.updateScore();
        }
        EXPECT_EQ(game.combo, c.combo);
        EXPECT_EQ(game.maxCombo, c.maxCombo);
        EXPECT_EQ(game.score, c.score);
    }
}

// 4294967290 + 10 is 4294967300, and taking off 4294967296 leaves 4. The sum is not held at the
// maximum.
TEST_F(ScoringTest, ScoreSumsWrapModuloTwoToTheThirtySecond) {
    begin(EmptyStage);
    game.score = 4294967290u;
    game.scoreHit();
    EXPECT_EQ(game.score, 4u);
}

struct RollCase {
    uint32_t from;
    uint32_t toward;
    std::vector<uint32_t> shown; // after each frame, until it stands still
};

const RollCase rollCases[] = {
    {0, 123, {111, 122, 123}},
    {0, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {10, 50, {21, 32, 43, 44, 45, 46, 47, 48, 49, 50}},
    {123, 61, {112, 101, 90, 79, 68, 67, 66, 65, 64, 63, 62, 61}},
    {0, 4294967295u, {1111111111u, 2222222222u, 3333333333u, 3444444444u, 3555555555u, 3666666666u,
                      3777777777u, 3888888888u, 3999999999u, 4111111110u, 4222222221u, 4233333332u,
                      4244444443u, 4255555554u, 4266666665u, 4277777776u, 4288888887u, 4289999998u,
                      4291111109u, 4292222220u, 4293333331u, 4294444442u, 4294555553u, 4294666664u,
                      4294777775u, 4294888886u, 4294899997u, 4294911108u, 4294922219u, 4294933330u,
                      4294944441u, 4294955552u, 4294966663u, 4294966774u, 4294966885u, 4294966996u,
                      4294967107u, 4294967218u, 4294967229u, 4294967240u, 4294967251u, 4294967262u,
                      4294967273u, 4294967284u, 4294967295u}},
    {4294967295u, 0, {3183856184u, 2072745073u, 961633962u, 850522851u, 739411740u, 628300629u,
                      517189518u,  406078407u,  294967296u, 183856185u, 72745074u,  61633963u,
                      50522852u,   39411741u,   28300630u,  17189519u,  6078408u,   4967297u,
                      3856186u,    2745075u,    1633964u,   522853u,    411742u,    300631u,
                      189520u,     78409u,      67298u,     56187u,     45076u,     33965u,
                      22854u,      11743u,      632u,       521u,       410u,       299u,
                      188u,        77u,         66u,        55u,        44u,        33u,
                      22u,         11u,         0u}},
};

// Each frame moves the shown score by the largest number made only of ones that fits the remaining
// distance. From 0 to 123 that is 111, then 11, then 1; from 0 to 10 it is ten steps of 1, as 11
// would go too far. Rolling down works the same way. Choosing the step by the distance also keeps
// the sum from overflowing near 4294967295.
TEST_F(ScoringTest, TheShownScoreRollsLowDigitsFirstAndNeverPassesTheScore) {
    for (const RollCase& c : rollCases) {
        SCOPED_TRACE(testing::Message() << c.from << " toward " << c.toward);
        begin(EmptyStage);
        game.shownScore = c.from;
        game.score = c.toward;
        std::vector<uint32_t> shown;
        // Three frames more than the roll needs, to show that the value stays put once it has
        // arrived.
        for (size_t frame = 0; frame < c.shown.size() + 3; ++frame) {
            game.updateScore();
            // Repeated values are recorded once, so the extra frames at rest add nothing to the
            // list.
            if (shown.empty() || shown.back() != game.shownScore) {
                shown.push_back(game.shownScore);
            }
        }
        EXPECT_EQ(shown, c.shown);
    }
}

} // namespace
