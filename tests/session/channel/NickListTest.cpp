// A nick list of hundreds of members through random joins, parts, renames
// and status changes: after each, its rows are the members in rank and nick
// order, and a copy kept only from what the model tells its views is the same.
#include "platform/Text.h"
#include "session/channel/NickList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The rows as a view keeps them from the model's signals alone.
class MirrorView {
public:
    explicit MirrorView(NickList& list) : list_(list)
    {
        QObject::connect(&list, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row)
                rows_.insert(rows_.begin() + row, Nick(row));
        });
        QObject::connect(&list, &QAbstractItemModel::rowsAboutToBeRemoved,
                         [this](const QModelIndex&, int first, int last) {
                             rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
                         });
        QObject::connect(&list, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int from, int, const QModelIndex&, int to) {
                             const std::string moved = rows_[static_cast<std::size_t>(from)];
                             rows_.insert(rows_.begin() + to, moved);
                             rows_.erase(rows_.begin() + (to < from ? from + 1 : from));
                         });
        // What a row shows may change in place, a rename's new letter case.
        QObject::connect(&list, &QAbstractItemModel::dataChanged, [this](const QModelIndex& first, const QModelIndex&) {
            rows_[static_cast<std::size_t>(first.row())] = Nick(first.row());
        });
        QObject::connect(&list, &QAbstractItemModel::modelReset, [this] { ReadAll(); });
        QObject::connect(&list, &QAbstractItemModel::layoutChanged, [this] { ReadAll(); });
        ReadAll();
    }

    const std::vector<std::string>& Rows() const { return rows_; }

private:
    std::string Nick(int row) const { return list_.data(list_.index(row)).toString().toStdString(); }
    void ReadAll()
    {
        rows_.clear();
        for (int row = 0; row < list_.rowCount(); ++row)
            rows_.push_back(Nick(row));
    }

    NickList& list_;
    std::vector<std::string> rows_;
};

struct Member {
    std::string nick;
    std::uint32_t bits = 0;
};

// Higher ranks first, then nicks without regard to case.
std::vector<std::string> SortedNicks(const std::map<std::string, Member>& members)
{
    std::vector<std::pair<int, const std::string*>> sorted;
    for (const auto& [folded, member] : members) {
        TUser user;
        user.Modes.SetValue(member.bits);
        sorted.emplace_back(UserRank(user), &member.nick);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : CompareNoCase(*a.second, *b.second) < 0;
    });
    std::vector<std::string> nicks;
    for (const auto& [rank, nick] : sorted)
        nicks.push_back(*nick);
    return nicks;
}

std::vector<std::string> Rows(const NickList& list)
{
    std::vector<std::string> rows;
    for (int row = 0; row < list.rowCount(); ++row)
        rows.push_back(list.UserAtRow(row)->Nick);
    return rows;
}

TEST(NickList, ManyMembersStayInOrderAndTheViewsAreToldEachChange)
{
    std::mt19937 random(20261218);
    NickList list(NickList::SortOrder::ByRank);
    MirrorView view(list);
    std::map<std::string, Member> members;  // by folded nick
    // Nicks that share long beginnings and differ in case, so that the
    // sort keys are often equal.
    const auto randomNick = [&] {
        static const char* const stems[] = {"longnickname", "LongNickName", "a", "Zed", "nick"};
        return std::string(stems[random() % 5]) + std::to_string(random() % 400);
    };
    const auto anyMember = [&]() -> Member& {
        auto it = members.begin();
        std::advance(it, static_cast<long>(random() % members.size()));
        return it->second;
    };
    const std::uint32_t bits[] = {USER_OP, USER_VOICE, USER_OWNER, USER_ADMIN, USER_HALFOP};

    // Growing past a few blocks, changing, then shrinking to a handful.
    for (const auto& [steps, joinPercent] : {std::pair{600, 90}, std::pair{1000, 40}, std::pair{800, 5}}) {
        for (int step = 0; step < steps; ++step) {
            const int pick = static_cast<int>(random() % 100);
            if (pick < joinPercent || members.empty()) {
                const std::string nick = randomNick();
                const std::uint32_t op = random() % 8 == 0 ? USER_OP : 0;
                list.Add((op ? "@" : "") + nick);
                Member& member = members[AsciiLower(nick)];
                if (member.nick.empty())
                    member.nick = nick;
                member.bits = op;
            } else if (pick < joinPercent + (100 - joinPercent) / 3) {
                Member& member = anyMember();
                ASSERT_TRUE(list.Remove(AsciiUpper(member.nick)));
                members.erase(AsciiLower(member.nick));
            } else if (pick % 2 == 0) {
                const std::string from = anyMember().nick;
                const std::string to = randomNick();
                ASSERT_TRUE(list.Rename(from, to));
                Member renamed = members[AsciiLower(from)];
                renamed.nick = to;
                // A member already listed under the new nick goes.
                members.erase(AsciiLower(from));
                members[AsciiLower(to)] = renamed;
            } else {
                Member& member = anyMember();
                const std::uint32_t bit = bits[random() % 5];
                const bool on = random() % 2 == 0;
                list.SetStatus(*list.Find(member.nick), bit, on);
                member.bits = on ? member.bits | bit : member.bits & ~bit;
            }
            const std::vector<std::string> rows = Rows(list);
            ASSERT_EQ(view.Rows(), rows) << "step " << step;
            // A member out of place stays so: a look now and then finds it.
            if (step % 8 == 0) {
                ASSERT_EQ(rows, SortedNicks(members)) << "step " << step;
            }
        }
        ASSERT_EQ(Rows(list), SortedNicks(members));
    }
    int ops = 0;
    for (const auto& [folded, member] : members) {
        EXPECT_EQ(list.Find(AsciiUpper(member.nick))->Nick, member.nick);
        ops += (member.bits & USER_OP) != 0;
    }
    EXPECT_EQ(list.Ops(), ops);
    EXPECT_EQ(list.Count(), members.size());
}

}  // namespace
