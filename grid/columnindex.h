#pragma once
// One column of a DataSource reduced to a small id per row and a table of
// its distinct values, so filters judge each value once and sorts compare
// small ranks instead of texts or doubles. An index reads its source again
// (a dictionary's texts on first use), so it lives no longer than the
// source's generation it was built from, as the model's caches do.
#include <QLocale>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/decimal.h"
#include "datasource.h"
#include "textmatch.h"

namespace grid {

class AsciiCollation;
class StepProgress;

class ColumnIndex {
  public:
    ColumnIndex(const DataSource& source, int column);

    FieldType type() const { return type_; }
    // Id of a row's value: 0 for NULL, otherwise 1..idCount()-1.
    std::uint32_t idOfRow(int row) const { return idOfRow_[size_t(row)]; }
    std::uint32_t idCount() const { return idCount_; }
    // Ids that some row holds (a dictionary may keep texts no row uses).
    bool isUsed(std::uint32_t id) const { return used_.empty() || used_[id] != 0; }
    bool hasUnused() const { return hasUnused_; }

    // Text columns: an id's text; a dictionary's texts are made on first use.
    const QString& text(std::uint32_t id) const;
    // An id's text as UTF-8: the source's own bytes where it keeps them,
    // else made in scratch.
    std::string_view utf8(std::uint32_t id, std::string& scratch) const;
    double number(std::uint32_t id) const;  // Float and Integer
    // Integers, day numbers, msecs, truth values, and the units of exact numbers.
    qint64 integer(std::uint32_t id) const { return integers_[id]; }
    // A Float column of exact numbers: its values are units of 10^-scale.
    bool isExact() const { return scale_ >= 0; }
    int scale() const { return scale_; }
    wt::Decimal decimal(std::uint32_t id) const { return {integers_[id], scale_}; }
    // The column's texts case folded (textmatch.h) on first use, in one
    // buffer, each after a NUL (FoldedTexts), so that the filter row
    // searches them all at once.
    const FoldedTexts& folded() {
        if (folded_.starts.empty()) foldTexts();
        return folded_;
    }

    // Rank of each id in ascending order of the values (texts by the
    // locale's collation), 0 for NULL, equal values sharing a rank; ranks
    // are below rankCount().
    // A first ranking of texts tells progress, when given, how far it is
    // (stepprogress.h); only a caller whose model is as it was may give it.
    const std::vector<std::uint32_t>& rankOfIds(const QLocale& locale,
                                                StepProgress* progress = nullptr);
    std::uint32_t rankCount() const { return rankCount_; }
    // Whether every row has a rank of its own (no NULL, no value twice): a
    // sort then puts each row at its rank.
    bool ranksRowsApart() const {
        return nullRows_ == 0 && rankCount_ == std::uint32_t(idOfRow_.size()) + 1;
    }

  private:
    void buildTexts();
    void buildFromDictionary();
    void buildKeyed();
    void rankTexts(const QLocale& locale, StepProgress* progress);
    void sortAscii(std::vector<std::uint32_t>& ids, const AsciiCollation& collation) const;
    void sortByCollator(std::vector<std::uint32_t>& ids, const QLocale& locale,
                        StepProgress* progress) const;
    void foldTexts();

    const DataSource& source_;
    int column_;
    FieldType type_;
    int scale_ = -1;
    bool utf8InSource_ = false;
    DataSource::Utf8Texts arena_;  // the source's buffer of texts, where it has one
    std::vector<std::uint32_t> idOfRow_;
    std::uint32_t idCount_ = 1;
    std::vector<std::uint8_t> used_;
    bool hasUnused_ = false;
    mutable std::vector<QString> texts_;  // a dictionary's: empty until first asked
    std::vector<double> numbers_;
    std::vector<qint64> integers_;
    std::vector<std::uint32_t> rankOfId_;
    std::uint32_t rankCount_ = 0;
    std::size_t nullRows_ = 0;
    FoldedTexts folded_;
};

}  // namespace grid
