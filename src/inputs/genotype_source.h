#pragma once
// Every kind of genotype file behind one face. A text file (fixed columns, separated
// values or allele pairs) holds one animal after another; a plink .bed (with its .bim and
// .fam) and a VCF or BCF hold one locus after another. Each is read in the order it is
// stored, since turning a file round would mean holding it whole: so a source hands the
// genotype pass its reader in the shape of the blocks it yields, and the pass scores
// each shape its own way.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_state.h"
#include "inputs/genotype_container.h"
#include "inputs/variant_sites.h"

namespace mbs {

class GenotypeFileReader;
class PlinkBedReader;
class VcfReader;

// The shapes of the blocks a source yields; the genotype pass takes each.
class GenotypeBlockShapes {
 public:
  // Chunks of whole animals, their codes as digits where they are single digits and as
  // values otherwise (allele pairs, codes that are not digits).
  virtual void animals(GenotypeFileReader& reader) = 0;
  // Blocks of loci, each locus the 2-bit codes of every animal, four animals a byte.
  virtual void packed_loci(PlinkBedReader& reader) = 0;
  // Blocks of loci, each locus one value per animal (GT codes, or DS dosages).
  virtual void value_loci(VcfReader& reader) = 0;

 protected:
  ~GenotypeBlockShapes() = default;
};

// What a source needs of the run to open its file: references into the run state, read
// when the file is opened, after the phases before the pass have filled them.
struct GenotypeSourceSettings {
  const LocusTable& loci;
  const MatrixDimensions& dimensions;
  const std::vector<MapLocus>& map;  // --map: the counted alleles and the loci's names, or none
  std::string_view map_file;
  bool vcf_dosages = false;  // a VCF's values from DS instead of GT
  int inflaters = 1;         // threads that decompress a BGZF VCF ahead of the reading
};

class GenotypeSource {
 public:
  GenotypeSource(std::string_view file_name, GenotypeContainer kind, const GenotypeSourceSettings& settings);

  const std::string& file_name() const { return file_name_; }
  GenotypeContainer kind() const { return kind_; }
  // The start line's word for what is read: "alleles" for allele pairs, else "genotypes".
  std::string_view contents() const;
  // The files the source reads, the genotype file first (a .bed's .bim and .fam after it).
  std::vector<std::string> files() const;
  // Opens the file (its layout, header, .bim and .fam are read here, and may stop the
  // run) and hands its reader to the pass in the shape of its blocks.
  void read(GenotypeBlockShapes& pass);
  // Read without --map, where the variants of a .bed or VCF first go back in position
  // within a chromosome (they are taken in file order).
  const PositionOrder& order() const { return order_; }

 private:
  std::string file_name_;
  GenotypeContainer kind_;
  GenotypeSourceSettings settings_;
  PositionOrder order_;
};

// The genotype file's source, its kind recognised by its content (the one place that
// looks); nothing of the file is read beyond its first bytes.
GenotypeSource open_genotype_source(std::string_view file_name, const GenotypeSourceSettings& settings);

}  // namespace mbs
