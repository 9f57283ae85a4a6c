// Settling merge proposals: listing the open ones, merging one entity into another, rejecting.

#include "VeskGraph/GraphRows.h"
#include "VeskGraph/PondStore.h"

using Db::Connection;
using Db::Statement;

std::vector<Proposal> PondStore::openProposals()
{
    return db->read([](Connection &db) {
        Statement rows = db.prepare("SELECT id, a_id, b_id, reason FROM proposals WHERE status = 'open' ORDER BY id");
        std::vector<Proposal> proposals;
        while (rows.step()) {
            auto a = GraphRows::fetchEntity(db, rows.value<qint64>(1));
            auto b = GraphRows::fetchEntity(db, rows.value<qint64>(2));
            if (!a || !b)
                continue;
            proposals.push_back({rows.value<qint64>(0), std::move(*a), std::move(*b), rows.value<QString>(3)});
        }
        return proposals;
    });
}

void PondStore::acceptProposal(const Proposal &proposal, qint64 keep)
{
    // Keeping an entity the proposal does not name would merge an unrelated pair.
    if (keep != proposal.a.id && keep != proposal.b.id)
        return;
    const qint64 merged = keep == proposal.a.id ? proposal.b.id : proposal.a.id;
    mergeEntities(keep, merged);
    db->write([&proposal](Connection &db) {
        db.execute("UPDATE proposals SET status = 'accepted' WHERE id = ?", proposal.id);
    });
}

void PondStore::rejectProposal(const Proposal &proposal)
{
    db->write([&proposal](Connection &db) {
        db.execute("UPDATE proposals SET status = 'rejected' WHERE id = ?", proposal.id);
    });
}

void PondStore::mergeEntities(qint64 keep, qint64 merged)
{
    // Merging an entity into itself would delete it.
    if (keep == merged)
        return;
    db->write([keep, merged](Connection &db) {
        if (GraphRows::mergeInto(db, keep, merged))
            GraphRows::recount(db);
    });
}
