/*
 * Evaluates a folder's items lazily: the first Count, GetItem, At or GetProps after a change runs
 * Evaluate. Evaluate reads the matching record ids inside a read transaction and loads each item.
 * It expands recurring appointments into occurrence items when a date window is known, filters by
 * range and restriction, and stably sorts. Restrict and RestrictRange leave the source alone and
 * build a new collection through Derived, which carries over the configuration but not the
 * evaluated items. An evaluation failure is kept in status_ and not retried until Refresh or
 * another change.
 */
#include "platform/store/ItemCollection.h"

#include <algorithm>
#include <cmath>

#include "platform/store/CivilTime.h"
#include "platform/store/ItemAccess.h"
#include "platform/store/RecurrenceInternal.h"
#include "platform/store/Statement.h"
#include "platform/store/StoreImpl.h"
#include "platform/store/Tags.h"
#include "platform/text/Utf.h"

namespace plat::store {

using detail::Conn;
using detail::Tx;

namespace {

// Adapter that lets EvaluateRestriction read values, derived tags included, through Item::Find.
const PropValue* LookupItem(const void* ctx, PropTag t) { return static_cast<const Item*>(ctx)->Find(t); }

double OleOf(const Item& item, PropTag t, double missing) {
  const PropValue* v = item.Find(t);
  double d = missing;
  // A value that is missing, or whose time does not convert, gives the caller's fallback.
  if (v && v->found && StoreTimeToOle(v->fileTime, d)) return d;
  return missing;
}

// Sort key comparison: missing values last, texts by CompareSortText.
int CompareBy(const Item& a, const Item& b, PropTag t) {
  const PropValue* x = a.Find(t);
  const PropValue* y = b.Find(t);
  // Present values order before missing ones; two missing values tie.
  bool hx = x && x->found, hy = y && y->found;
  if (hx != hy) return hx ? -1 : 1;
  if (!hx) return 0;
  switch (TypeOf(t)) {
    case kTypeText:
      return CompareSortText(x->text, y->text);
    case kTypeFileTime:
      return x->fileTime < y->fileTime ? -1 : (x->fileTime > y->fileTime ? 1 : 0);
    case kTypeI32:
      // Compared as signed through AsI32, so negative values sort below positive ones.
      return x->AsI32() < y->AsI32() ? -1 : (x->AsI32() > y->AsI32() ? 1 : 0);
    default:
      return x->u32 < y->u32 ? -1 : (x->u32 > y->u32 ? 1 : 0);
  }
}

}  // namespace

ItemCollection::ItemCollection(Store& store, FolderId folder) : store_(&store), folder_(folder) {}

Status ItemCollection::Restrict(std::u16string_view text, ItemCollection& out) const {
  std::u16string combined;
  // The first restriction is used as given; later ones are parenthesised and ANDed, as "(A) AND
  // (B)", and the combined text is parsed as a whole.
  if (restrictionText_.empty()) {
    combined.assign(text);
  } else {
    combined = u"(" + restrictionText_ + u") AND (" + std::u16string(text) + u")";
  }
  auto parsed = std::make_shared<Restriction>();
  Status s = ParseRestriction(combined, *parsed);
  // On a parse failure, out is not assigned.
  if (!s) return s;
  ItemCollection c = Derived();
  c.restrictionText_ = combined;
  c.restriction_ = parsed;
  out = std::move(c);
  return Status::Ok();
}

Status ItemCollection::RestrictRange(OleDate from, OleDate to, ItemCollection& out) const {
  // Rejects NaN and infinities; !(to > from) also rejects equal bounds.
  if (!std::isfinite(from) || !std::isfinite(to) || !(to > from))
    return Status::Fail(StoreError::kInvalid, "a date range must end after it starts");
  ItemCollection c = Derived();
  c.hasRange_ = true;
  // Narrowing an existing range intersects the two: [1,10] then [5,20] gives [5,10].
  c.rangeFrom_ = hasRange_ ? std::max(rangeFrom_, from) : from;
  c.rangeTo_ = hasRange_ ? std::min(rangeTo_, to) : to;
  out = std::move(c);
  return Status::Ok();
}

// evaluated_, status_ and items_ stay at their defaults, so the new collection evaluates on first
// use.
ItemCollection ItemCollection::Derived() const {
  ItemCollection c;
  c.store_ = store_;
  c.folder_ = folder_;
  c.restrictionText_ = restrictionText_;
  c.restriction_ = restriction_;
  c.hasRange_ = hasRange_;
  c.rangeFrom_ = rangeFrom_;
  c.rangeTo_ = rangeTo_;
  c.sortTag_ = sortTag_;
  c.sortDescending_ = sortDescending_;
  c.includeRecurrences_ = includeRecurrences_;
  return c;
}

Status ItemCollection::Sort(std::u16string_view field, bool descending) {
  std::u16string_view name = field;
  while (!name.empty() && (name.front() == u' ' || name.front() == u'[')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == u' ' || name.back() == u']')) name.remove_suffix(1);
  PropTag t = FieldTag(name);
  if (t == 0) return Status::Fail(StoreError::kInvalid, "unknown sort field \"" + ToUtf8(field) + "\"");
  sortTag_ = t;
  sortDescending_ = descending;
  // Only marks the collection for re-evaluation; the sorting itself happens inside Evaluate.
  evaluated_ = false;
  return Status::Ok();
}

void ItemCollection::SetIncludeRecurrences(bool include) {
  // Re-evaluation is forced only when the setting actually changes.
  if (include != includeRecurrences_) evaluated_ = false;
  includeRecurrences_ = include;
}

std::size_t ItemCollection::Count() {
  // Count does not return the status; callers check status() after it.
  if (!evaluated_) status_ = Evaluate();
  return items_.size();
}

Status ItemCollection::GetItem(std::size_t index, Item& out) {
  if (!evaluated_) status_ = Evaluate();
  if (!status_) return status_;
  // Indexes are 1-based; 0 and anything past Count give kNotFound.
  if (index < 1 || index > items_.size()) return Status::Fail(StoreError::kNotFound, "index out of range");
  out = items_[index - 1];
  return Status::Ok();
}

const Item* ItemCollection::At(std::size_t index) {
  if (!evaluated_) status_ = Evaluate();
  if (!status_ || index < 1 || index > items_.size()) return nullptr;
  // The pointer is into items_, so it dangles once the collection is evaluated again.
  return &items_[index - 1];
}

Status ItemCollection::GetProps(std::size_t index, const std::vector<PropTag>& tags,
                                std::vector<PropValue>& out) {
  if (!evaluated_) status_ = Evaluate();
  if (!status_) return status_;
  if (index < 1 || index > items_.size()) return Status::Fail(StoreError::kNotFound, "index out of range");
  out = items_[index - 1].GetProps(tags);
  return Status::Ok();
}

Status ItemCollection::Evaluate() {
  items_.clear();
  // Marked evaluated before any work, so a failure below is kept in status_ rather than retried on
  // each access.
  evaluated_ = true;
  if (!store_) return Status::Fail(StoreError::kNotLoggedOn, "collection without store");
  ItemKind kind = KindOfFolder(folder_);
  int db = detail::DbOfKind(kind);
  if (db == 0) return Status::Fail(StoreError::kNotFound, "no folder " + std::to_string(folder_));
  Status s;
  Store::Impl& im = store_->impl();
  Conn* c = im.GetConn(s);
  if (!c) return s;
  Tx tx(c, false);
  if (!(s = tx.Begin())) return s;

  OleDate lo = 0, hi = 0;
  // Only appointments get a date window: the restriction's own Start/End bounds, intersected with
  // a RestrictRange range when both exist.
  bool window = restriction_ && kind == ItemKind::kAppointment && RestrictionWindow(*restriction_, lo, hi);
  if (hasRange_ && kind == ItemKind::kAppointment) {
    lo = window ? std::max(lo, rangeFrom_) : rangeFrom_;
    hi = window ? std::min(hi, rangeTo_) : rangeTo_;
    window = true;
  }
  std::vector<std::uint32_t> ids;
  {
    detail::Statement st(
        c, window ? detail::RangeQuerySql().c_str() : "SELECT id FROM records WHERE db = ? ORDER BY id", &s);
    if (!st) return s;
    st.Bind(1, db);
    if (window) st.BindDouble(2, lo).BindDouble(3, hi);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) ids.push_back(static_cast<std::uint32_t>(st.Int64(0)));
    if (rc != SQLITE_DONE) return st.Failure(rc, "query");
  }

  const Restriction* r = restriction_.get();
  // Without a RestrictRange range every item passes; with one, an item lacking a convertible Start
  // or End fails. This test applies to any folder kind, while the SQL window is used only for
  // appointments.
  auto inRange = [&](const Item& item) {
    if (!hasRange_) return true;
    OleDate start = 0, end = 0;
    const PropValue* s = item.Find(tag::kStart);
    const PropValue* e = item.Find(tag::kEnd);
    return s && e && StoreTimeToOle(s->fileTime, start) && StoreTimeToOle(e->fileTime, end) &&
           end > rangeFrom_ && start < rangeTo_;
  };
  auto matches = [&](const Item& item) {
    return inRange(item) && (!r || EvaluateRestriction(*r, LookupItem, &item));
  };
  for (std::uint32_t rec : ids) {
    Item item;
    s = im.LoadItem(c, MakeItemId(kind, rec), item);
    // A record gone between the query and the load is skipped rather than failing the evaluation.
    if (s.error == StoreError::kNotFound) continue;
    if (!s) return s;
    // Series are expanded only with recurrences included and a window; otherwise the series is
    // tested below as one item.
    if (item.IsRecurring() && includeRecurrences_ && window) {
      double start = OleOf(item, tag::kStart, 0);
      // A missing End falls back to Start, giving a zero-length base for the occurrences.
      double end = OleOf(item, tag::kEnd, start);
      std::int64_t lastSec = 0;
      // A saved last start, when known, is passed to Expand so count-limited series need not be
      // walked from their start; 20000 is passed as Expand's limit.
      bool known = Item::Access::LastStart(item, lastSec);
      std::optional<std::int64_t> last;
      if (known) last = lastSec;
      ExpandResult ex = detail::Expand(*item.Pattern(), start, end, item.Exceptions(), lo, hi, 20000, last);
      for (const Occurrence& o : ex.occurrences) {
        // Each occurrence is a copy of the series with its exception list emptied, its own Start
        // and End, and any exception's properties applied over them.
        Item occ = item;
        Item::Access::Exceptions(occ).clear();
        occ.SetDate(tag::kStart, o.start);
        occ.SetDate(tag::kEnd, o.end);
        if (o.exception)
          for (const PropValue& v : o.exception->props) occ.SetProp(v);
        Item::Access::SetOccurrence(occ, true, o.originalStart);
        // Occurrences are filtered one by one, and the series item itself is not added.
        if (matches(occ)) items_.push_back(std::move(occ));
      }
      continue;
    }
    if (matches(item)) items_.push_back(std::move(item));
  }
  if (sortTag_ != 0) {
    // Ties fall back to id and then to original start, so the occurrences of one series keep their
    // order.
    std::stable_sort(items_.begin(), items_.end(), [&](const Item& a, const Item& b) {
      int cmp = CompareBy(a, b, sortTag_);
      if (cmp != 0) return sortDescending_ ? cmp > 0 : cmp < 0;
      if (a.Id() != b.Id()) return a.Id() < b.Id();
      return a.OriginalStart() < b.OriginalStart();
    });
  }
  return Status::Ok();
}

}  // namespace plat::store
