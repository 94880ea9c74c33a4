#pragma once
// Small run-state arrays for tests: filled from values listed row by row (as a matrix is
// written on paper), and read back as vectors for comparison.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "core/arrays.h"

namespace mbs::testing {

template <class T>
Array2<T> rows_of(std::int64_t rows, std::int64_t cols, std::initializer_list<T> values) {
  Array2<T> array(rows, cols);
  if (static_cast<std::int64_t>(values.size()) != rows * cols) throw std::invalid_argument("rows_of: wrong value count");
  auto value = values.begin();
  for (std::int64_t i = 0; i < rows; ++i)
    for (std::int64_t j = 0; j < cols; ++j) array.at(i, j) = *value++;
  return array;
}

// Filled from values listed column by column, in storage order: for an array that holds
// one column per animal, the values of one animal after another.
template <class T>
Array2<T> columns_of(std::int64_t rows, std::int64_t cols, std::initializer_list<T> values) {
  Array2<T> array(rows, cols);
  if (static_cast<std::int64_t>(values.size()) != rows * cols) throw std::invalid_argument("columns_of: wrong value count");
  std::int64_t k = 0;
  for (T v : values) array.data()[k++] = v;
  return array;
}

template <class T>
Array1<T> vector_of(std::initializer_list<T> values) {
  Array1<T> array(static_cast<std::int64_t>(values.size()));
  std::int64_t i = 0;
  for (T v : values) array[i++] = v;
  return array;
}

template <class T>
Array1<T> vector_of(const std::vector<T>& values) {
  Array1<T> array(static_cast<std::int64_t>(values.size()));
  for (std::size_t i = 0; i < values.size(); ++i) array[static_cast<std::int64_t>(i)] = values[i];
  return array;
}

// Every element, in storage order (a column after another).
template <class T>
std::vector<T> values_of(const Array2<T>& array) {
  if (array.size() == 0) return {};
  return {array.data(), array.data() + array.size()};
}

// Column j of an array.
template <class T>
std::vector<T> column_of(const Array2<T>& array, std::int64_t j) {
  return {array.column(j), array.column(j) + array.rows()};
}

// Row i of an array, across its columns.
template <class T>
std::vector<T> row_of(const Array2<T>& array, std::int64_t i) {
  std::vector<T> row;
  for (std::int64_t j = 0; j < array.cols(); ++j) row.push_back(array.at(i, j));
  return row;
}

}  // namespace mbs::testing
